// The connection test window against real servers.

#include <filesystem>
#include <fstream>

#include "DiagnosticsEnvironment.h"
#include "diagnosticswindows/SettingsTools.h"
#include "diagnosticswindows/ConnectionTestDialog.h"
#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "toolkit/SkinBitmap.h"

using guitest::ModalDriver;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;

namespace {

using ProxyTestWindow = DiagnosticsEnvironment;

// The file the test downloads. In the served case it must end up under the data folder's download
// folder.
constexpr const char* kManagement = "management_beta.txt";

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

// The failure text as the window builds it: text 103 followed by the code. For example,
// Failure(404) is text 103 + "(ErrorCode: 404)".
QString Failure(int code)
{
    return Text(103) + QString("(ErrorCode: %1)").arg(code);
}

// Presses the keys and buttons a player would try; whether the window stays
// is for the caller to check.
void TryToClose(ConnectionTestDialog& window)
{
    // Both keys and both buttons are tried. The buttons only work after the end, so before it
    // every one of them must leave the window open.
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Escape);
    window.OkButton()->click();
    window.CloseButton()->click();
}

}  // namespace

TEST_F(ProxyTestWindow, Layout)
{
    ConnectionTestDialog window;
    EXPECT_EQ(window.size(), SkinBitmap(198).size());
    EXPECT_EQ(window.Skin().DragBandHeight(), 22);
    EXPECT_EQ(window.OkButton()->objectName(), "1030");
    EXPECT_EQ(window.OkButton()->pos(), QPoint(184, 113));
    EXPECT_EQ(window.OkButton()->ShownBitmap(), 178);
    EXPECT_EQ(window.CloseButton()->objectName(), "1152");
    EXPECT_EQ(window.CloseButton()->pos(), QPoint(488, 0));
    EXPECT_EQ(window.CloseButton()->ShownBitmap(), 445);
    // Between(30, 40, 489, 109) yields a rectangle whose last pixel is (488, 108), so Between's
    // right and bottom edges are exclusive.
    EXPECT_EQ(ConnectionTestDialog::TextArea(), QRect(QPoint(30, 40), QPoint(488, 108)));
    EXPECT_EQ(window.StatusText(), Text(111));
    EXPECT_FALSE(window.Finished());
}

// The player's way through: the test runs, ends with its text, and then
// OK or × closes the window while the keys still do not.
TEST_F(ProxyTestWindow, EndsWithTheOutcomeAndClosesOnlyThroughItsButtons)
{
    testsupport::TemporaryDirectory served;
    // Only the content of the served file matters, and it is compared after the download.
    std::ofstream(served / kManagement) << "MasterURL\thttp://example.invalid/\n";
    NginxServer nginx(served.Path());
    // This server is started and then stopped, so its URL refuses connections.
    NginxServer stopped(served.Path());
    stopped.Stop();

    struct Case {
        const char* name;
        std::string managementBase;
        QString text;
        bool closeWithOk;
    } cases[] = {
        {"served", nginx.BaseUrl(), Text(102), true},
        {"missing", nginx.Url("missing/"), Failure(404), false},
        {"server stopped", stopped.BaseUrl(), Failure(12029), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config().endpoints.SetManagementBase(c.managementBase);
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* window = qobject_cast<ConnectionTestDialog*>(modal);
            ASSERT_NE(window, nullptr);
            // The outcome is checked only after Finished is set, because the test runs on another
            // thread.
            ASSERT_TRUE(WaitFor([&] { return window->Finished(); }));
            EXPECT_EQ(window->StatusText(), c.text);
            EXPECT_EQ(window->OkButton()->ShownBitmap(), 291);
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_Escape);
            ASSERT_TRUE(window->isVisible());
            (c.closeWithOk ? window->OkButton() : window->CloseButton())->click();
        });
        RunConnectionTest(nullptr);
        EXPECT_EQ(driver.Handled(), 1);
        // The file fetched stays where the launcher's downloads go.
        if (c.text == Text(102)) {
            EXPECT_EQ(ReadWholeFile(data + "download/management_beta.txt"), ReadWholeFile(served / kManagement));
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProxyTestWindow, NothingClosesTheWindowWhileTheTestRuns)
{
    FaultServer server;
    // The route stalls for 60 s before sending headers, so the test is still running throughout
    // the driver's checks.
    server.SetRoute("/management_beta.txt", {.body = "late", .stallBeforeHeadersMs = 60000});
    Config().endpoints.SetManagementBase(server.BaseUrl());

    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto& window = *qobject_cast<ConnectionTestDialog*>(modal);
        // Waiting for the request ensures the test is underway before any attempt to close.
        ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/management_beta.txt") == 1; }));
        TryToClose(window);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.Finished());
        EXPECT_EQ(window.StatusText(), Text(111));
        EXPECT_EQ(window.OkButton()->ShownBitmap(), 178);
        // The connection breaks off: the test ends with the transport's code.
        server.Stop();
        ASSERT_TRUE(WaitFor([&] { return window.Finished(); }));
        EXPECT_TRUE(window.StatusText().startsWith(Text(103) + "(ErrorCode: ")) << window.StatusText().toStdString();
        // The code after the prefix is whatever the transport reports, and it must not be zero.
        EXPECT_NE(window.StatusText(), Failure(0));
        window.CloseButton()->click();
    });
    ConnectionTestDialog window;
    EXPECT_EQ(window.exec(), 0);
    EXPECT_EQ(driver.Handled(), 1);
}

TEST_F(ProxyTestWindow, ClosingTheLauncherDuringTheTestStopsIt)
{
    FaultServer server;
    server.SetRoute("/management_beta.txt", {.body = "late", .stallBeforeHeadersMs = 60000});
    Config().endpoints.SetManagementBase(server.BaseUrl());
    {
        // The window goes out of scope while the request is stalled, and its destructor stops the
        // test.
        ConnectionTestDialog window;
        window.show();
        ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/management_beta.txt") == 1; }));
    }
    server.Stop();
    // An end that was already on its way finds no window.
    QTest::qWait(50);
    EXPECT_TRUE(ui.messages.empty());
}
