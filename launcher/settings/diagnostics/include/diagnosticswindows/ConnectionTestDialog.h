#pragma once

#include <memory>
#include <string>

#include <QString>

#include "patchui/UpdateDialog.h"
#include "settings/ConnectionTest.h"
#include "toolkit/SkinButton.h"

// The connection test window: downloads the management file once while it
// is shown and tells the player whether that worked. Its buttons close it
// only after the test has ended; the keyboard never does.
class ConnectionTestDialog : public UpdateDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 212;
    static constexpr int kSkin = 198;

    // The launcher's management server, patch base and data folder.
    explicit ConnectionTestDialog(QWidget* parent = nullptr);
    ConnectionTestDialog(ConnectionTest::Servers servers, std::string dataDirectory, QWidget* parent = nullptr);
    // Stops a test that still runs.
    ~ConnectionTestDialog() override;

    // The end of the test as the player sees it: the text, the OK button's
    // second faces, and buttons that close.
    void ShowOutcome(const QString& text);

    bool Finished() const { return finished_; }
    const QString& StatusText() const { return statusText_; }
    // Where the status text is drawn, centred across.
    static QRect TextArea();
    // Controls 1030 (OK) and 1152 (×).
    SkinButton* OkButton() { return &ok_; }
    SkinButton* CloseButton() { return &close_; }

protected:
    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;

private:
    void OnTestFinished();
    void OnClose();

    std::unique_ptr<ConnectionTest> test_;
    SkinButton ok_;
    SkinButton close_;
    QString statusText_;
    bool finished_ = false;
};
