/*
 * Runs one connection test for the life of the window. The constructor creates the test with an
 * end callback that is queued onto the window's thread, and OnInitDialog starts it. OnTestFinished
 * passes the test's final status text to ShowOutcome, which sets finished_. Both buttons lead to
 * OnClose, which does nothing until finished_ is set, then destroys the test and ends the dialog.
 */
#include "diagnosticswindows/ConnectionTestDialog.h"

#include <QPainter>

#include "app/Configuration.h"

namespace {

// The management URL and patch base from the launcher's endpoint record.
ConnectionTest::Servers LauncherServers()
{
    const EndpointRecord& endpoints = Config().endpoints.Record();
    return {endpoints.managementUrl, endpoints.patchBase};
}

}  // namespace

ConnectionTestDialog::ConnectionTestDialog(QWidget* parent)
    : ConnectionTestDialog(LauncherServers(), Config().dataDirectory, parent)
{
}

ConnectionTestDialog::ConnectionTestDialog(ConnectionTest::Servers servers, std::string dataDirectory,
                                           QWidget* parent)
    : UpdateDialog(kTemplate, kSkin, parent), ok_(this), close_(this)
{
    // The end arrives on the downloader's thread; the window takes it on its
    // own. A call still queued when the window goes is dropped with it.
    test_ = std::make_unique<ConnectionTest>(std::move(servers), std::move(dataDirectory), [this] {
        QMetaObject::invokeMethod(this, [this] { OnTestFinished(); }, Qt::QueuedConnection);
    });
    // Until the test ends, the window shows the test's own status text. The layout test expects
    // this to be text 111.
    statusText_ = QString::fromStdString(test_->StatusText());
    PlaceButton(ok_, "1030", {184, 113}, 178, 177, 176);
    PlaceButton(close_, "1152", {488, 0}, 445, 446, 447);
    connect(&ok_, &QAbstractButton::clicked, this, [this] { OnClose(); });
    connect(&close_, &QAbstractButton::clicked, this, [this] { OnClose(); });
}

// The test stops before anything of the window goes.
ConnectionTestDialog::~ConnectionTestDialog()
{
    test_.reset();
}

QRect ConnectionTestDialog::TextArea()
{
    return Between(30, 40, 489, 109);
}

void ConnectionTestDialog::OnInitDialog()
{
    test_->Start();
}

void ConnectionTestDialog::OnTestFinished()
{
    // test_ is null once OnClose has run, so a queued end that arrives late changes nothing.
    if (test_)
        ShowOutcome(QString::fromStdString(test_->StatusText()));
}

void ConnectionTestDialog::ShowOutcome(const QString& text)
{
    statusText_ = text;
    finished_ = true;
    // OK switches to its finished faces 291, 293 and 295; the tests check that 291 is shown.
    ok_.SetBitmaps(291, 293, 295);
    update();
}

void ConnectionTestDialog::OnClose()
{
    if (!finished_)
        return;
    // The test is destroyed before the dialog ends, so no further end can reach the window.
    test_.reset();
    EndDialog(0);
}

void ConnectionTestDialog::PaintContent(QPainter& painter)
{
    DrawSkinText(painter, TextArea(), statusText_, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
}
