// The list download window and its cancellation window against real servers.

#include <filesystem>

#include "WindowEnvironment.h"
#include "foundation/Crypt/MD5.h"
#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "patchui/CancelDownloadDialog.h"
#include "patchui/ListDownloadDialog.h"
#include "patchuilogic/ListDownloadError.h"
#include "patchuilogic/ListDownloadModel.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"
#include "toolkit/SkinBitmap.h"

using guitest::ModalDriver;
using testsupport::FaultServer;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
namespace fs = std::filesystem;

namespace {

// The list name most tests serve and request.
constexpr const char* kAlways = "patchlist_always.txt";

// Builds one list entry: name, byte size and MD5 text, separated by tabs and ending in a newline.
// For example, a 1000-byte file named data/y gives "data/y\t1000\t" followed by its digest.
std::string Line(const std::string& name, const std::string& content)
{
    return name + "\t" + std::to_string(content.size()) + "\t" +
           Mirev::Crypt::MD5::Text(content.data(), content.size()) + "\n";
}

using ListWindow = WindowEnvironment;

// Presses `button` once the driver's action has returned, so that the window
// it opens runs from the event loop and the driver can reach it.
void PressLater(QAbstractButton* button)
{
    // The queued click runs after the current driver step returns. The notice's exec then starts
    // from the event loop, where the driver's next step can reach it.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// The cancellation window over `download`, as the player meets it after
// pressing cancel there: its first look, and the keys that do nothing.
void CheckCancelling(QWidget* modal, ListDownloadDialog& download)
{
    // While cancelling, the notice shows text 571, hides its cancel button and shows its close
    // button. Escape and Return leave it open.
    auto* cancelling = qobject_cast<CancelDownloadDialog*>(modal);
    ASSERT_NE(cancelling, nullptr);
    EXPECT_EQ(cancelling->parentWidget(), &download);
    EXPECT_EQ(cancelling->Text().toStdString(), Texts().Text(571));
    EXPECT_TRUE(cancelling->CancelButton()->isHidden());
    EXPECT_TRUE(cancelling->CloseButton()->isVisible());
    QTest::keyClick(cancelling, Qt::Key_Escape);
    QTest::keyClick(cancelling, Qt::Key_Return);
    EXPECT_TRUE(cancelling->isVisible());
}

}  // namespace

// Before exec the run state is kNotStarted, because the model only starts in OnInitDialog.
// Current() already points at the new window.
TEST_F(ListWindow, Layout)
{
    ListDownloadDialog dialog(false, kAlways, true, true);
    EXPECT_EQ(dialog.size(), SkinBitmap(197).size());
    EXPECT_EQ(dialog.Skin().DragBandHeight(), 22);
    EXPECT_EQ(dialog.OverallBar()->geometry(), QRect(36, 70, 348, 10));
    EXPECT_EQ(dialog.StageBar()->geometry(), QRect(36, 104, 348, 10));
    EXPECT_EQ(dialog.CancelButton()->pos(), QPoint(390, 0));
    EXPECT_EQ(dialog.WebButton()->pos(), QPoint(26, 190));
    EXPECT_EQ(dialog.RunState(), ListDownloadModel::kNotStarted);
    EXPECT_EQ(ListDownloadDialog::Current(), &dialog);
}

// The server holds data/x.pat. The game folder ends up with data/x, without the .pat suffix, and
// version.ver lands in the documents folder. The only box is 119 and the overall bar ends at 100.
TEST_F(ListWindow, TheAlwaysListIsInstalledAndTheEndToldWith119)
{
    const std::string data = testsupport::RandomBytes(120'000, 1);
    Write(server + "/data/x.pat", data);
    Write(server + "/" + kAlways, Line("data/x.pat", data));
    Write(server + "/version.ver", "2.0.0\n");
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    // Both flags are false here, unlike most tests, and version.ver is then fetched.
    ListDownloadDialog dialog(false, kAlways, false, false);
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_TRUE(ReadWholeFile(game + "data/x") == data);
    EXPECT_EQ(ReadWholeFile(documents + "version.ver"), "2.0.0\n");
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{119});
    EXPECT_EQ(dialog.RunState(), ListDownloadModel::kFinished);
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_EQ(dialog.ErrorKind(), kListNoError);
    EXPECT_EQ(dialog.OverallBar()->value(), 100);
}

// The local file already matches the listed size and digest, so nothing is installed and only box
// 120 appears.
TEST_F(ListWindow, AnAllGoodListEndsWith120)
{
    const std::string data = testsupport::RandomBytes(1000, 2);
    Write(server + "/" + kAlways, Line("data/y", data));
    Write(server + "/version.ver", "2.0.0\n");
    Write(game + "data/y", data);
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    ListDownloadDialog dialog(false, kAlways, false, false);
    dialog.exec();
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{120});
    EXPECT_TRUE(dialog.NothingToInstall());
    EXPECT_EQ(dialog.ErrorKind(), kListNoError);
}

// In launcher mode, launcherlist.txt is fetched. The file is saved under documents/download and
// installed as zarnupdater.exe in the game folder, and box 121 is shown.
TEST_F(ListWindow, TheLauncherListComesFromThePatchServer)
{
    const std::string updater = testsupport::RandomBytes(7000, 3);
    Write(server + "/zarnupdater.exe.pat", updater);
    Write(server + "/launcherlist.txt", Line("zarnupdater.exe.pat", updater));
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    ListDownloadDialog dialog(true, "", false, false);
    dialog.exec();
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{121});
    EXPECT_TRUE(ReadWholeFile(documents + "download/zarnupdater.exe.pat") == updater);
    EXPECT_TRUE(ReadWholeFile(game + "zarnupdater.exe") == updater);
}

// The listed file is absent from the server, so the run ends with a single box, code 100, whose
// text holds the 404 status and the target path.
TEST_F(ListWindow, AMissingFileShowsBox100WithItsStatus)
{
    Write(server + "/" + kAlways, Line("data/x.pat", "never there"));
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    ListDownloadDialog dialog(false, kAlways, true, true);
    dialog.exec();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 100);
    EXPECT_NE(ui.messages[0].text.find("HTTP Status:404\nFilename:" + game + "data/x.pat"), std::string::npos)
        << ui.messages[0].text;
    EXPECT_EQ(dialog.ErrorKind(), kListFileHttpStatus);
}

// The model cannot start, yet exec still returns 0. The first tick shows box 106 with the
// unwritable download path and closes the window.
TEST_F(ListWindow, ADownloaderThatCannotStartSaysWhyAndCloses)
{
    // The list cannot be written where the data folder should be.
    Config().dataDirectory = Write(root / "a file", "") + "/";
    Serve("http://127.0.0.1:1/");
    ListDownloadDialog dialog(false, kAlways, true, true);
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(dialog.ErrorKind(), kListWriteFailed) << "the callers refuse";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 106);
    EXPECT_NE(ui.messages[0].text.find(root / "a file/download/"), std::string::npos) << ui.messages[0].text;
}

// Escape, Return, Enter and close() during the run all leave the window visible. It ends only when
// the run finishes, after the driver's single step.
TEST_F(ListWindow, KeysAndTheSystemCloseLeaveItOpen)
{
    const std::string data = testsupport::RandomBytes(1000, 4);
    Write(server + "/" + kAlways, Line("data/y", data));
    Write(game + "data/y", data);
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    ListDownloadDialog dialog(false, kAlways, true, true);
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&dialog, key);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
    });
    dialog.exec();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(dialog.RunState(), ListDownloadModel::kFinished) << "it closed at the end of the run";
}

// The file transfer stalls mid-body, so the cancel lands during the download. The second step
// waits for the notice to switch to text 572, then confirms, which ends both windows. Nothing is
// installed and no box appears.
TEST_F(ListWindow, CancelShowsTheCancellationWindowUntilTheRunHasStopped)
{
    const std::string data = testsupport::RandomBytes(100'000, 5);
    FaultServer faults;
    faults.SetRoute(std::string("/") + kAlways, {200, Line("data/x.pat", data)});
    FaultServer::Behavior slow{200, data};
    slow.stallMidBodyMs = 1000;
    faults.SetRoute("/data/x.pat", slow);
    Serve(faults.BaseUrl());

    ListDownloadDialog dialog(false, kAlways, true, true);
    ModalDriver driver;
    driver
        .Then([&](QWidget*) {
            // Waiting for the request ensures the download has begun before cancel is pressed.
            ASSERT_TRUE(WaitFor([&] { return faults.RequestCount("/data/x.pat") == 1; }));
            PressLater(dialog.CancelButton());
        })
        .Then([&](QWidget* modal) {
            CheckCancelling(modal, dialog);
            auto* cancelling = qobject_cast<CancelDownloadDialog*>(modal);
            ASSERT_TRUE(WaitFor([&] { return cancelling->CancelledShown(); }));
            EXPECT_EQ(cancelling->Text().toStdString(), Texts().Text(572));
            cancelling->CancelButton()->click();
        });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(driver.Handled(), 2);
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_EQ(dialog.ErrorKind(), kListCancelled);
    EXPECT_EQ(dialog.RunState(), ListDownloadModel::kFinished);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fs::exists(game + "data/x"));
}

// The transfer stalls before its headers, so the run cannot stop soon. The notice's close button
// ends the window while the run is still kRunning.
TEST_F(ListWindow, TheCloseButtonLeavesBeforeTheDownloaderHasStopped)
{
    const std::string data = testsupport::RandomBytes(100'000, 6);
    FaultServer faults;
    faults.SetRoute(std::string("/") + kAlways, {200, Line("data/x.pat", data)});
    FaultServer::Behavior stalled{200, data};
    stalled.stallBeforeHeadersMs = 60'000;
    faults.SetRoute("/data/x.pat", stalled);
    Serve(faults.BaseUrl());

    {
        ListDownloadDialog dialog(false, kAlways, true, true);
        ModalDriver driver;
        driver
            .Then([&](QWidget*) {
                ASSERT_TRUE(WaitFor([&] { return faults.RequestCount("/data/x.pat") == 1; }));
                PressLater(dialog.CancelButton());
            })
            .Then([&](QWidget* modal) {
                CheckCancelling(modal, dialog);
                qobject_cast<CancelDownloadDialog*>(modal)->CloseButton()->click();
            });
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_EQ(driver.Handled(), 2);
        EXPECT_TRUE(dialog.Cancelled());
        EXPECT_EQ(dialog.ErrorKind(), kListCancelled);
        EXPECT_EQ(dialog.RunState(), ListDownloadModel::kRunning);
    }
    EXPECT_EQ(ListDownloadDialog::Current(), nullptr);
    faults.Stop();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ListWindow, CancelAfterTheEndOnlyCloses)
{
    const std::string data = testsupport::RandomBytes(1000, 7);
    Write(server + "/" + kAlways, Line("data/y", data));
    Write(game + "data/y", data);
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());

    // A window whose run ended without closing it: the cancelled state.
    ListDownloadDialog dialog(false, kAlways, true, true);
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        // Once the run has finished, cancel ends the window directly; a Handled() count of 1 shows
        // that no notice opened.
        ASSERT_TRUE(WaitFor([&] { return dialog.RunState() == ListDownloadModel::kFinished; }));
        dialog.CancelButton()->click();
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(driver.Handled(), 1) << "no cancellation window";
    EXPECT_FALSE(dialog.Cancelled());
}
