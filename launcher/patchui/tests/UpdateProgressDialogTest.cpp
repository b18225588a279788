// The update window running real updates against a real server.

#include <filesystem>
#include <memory>

#include <QTest>

#include "WindowEnvironment.h"
#include "app/GameLauncher.h"
#include "auth/LoginDialogOpen.h"
#include "gui/ModalDriver.h"
#include "patch/PatchManager.h"
#include "patchui/UpdateProgressDialog.h"
#include "patchui/CancelAcknowledgeDialog.h"
#include "patchuilogic/ThreadDownloadModel.h"
#include "patchuilogic/UpdateEngineSettings.h"
#include "platform/InstanceLock.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "host/TextTable.h"
#include "toolkit/SkinBitmap.h"

using guitest::ModalDriver;
using testsupport::GameTree;
using testsupport::NginxServer;
namespace fs = std::filesystem;

namespace {

// The fixture's game tree has this many files, which is why an up-to-date run ends with a count of
// 12 / 12.
constexpr int kFiles = 12;

// Each test starts with the tree written into the server folder and an empty game folder, so a run
// has every file to install unless InstallAll fills the game folder first.
class UpdateWindow : public WindowEnvironment {
protected:
    std::unique_ptr<GameTree> tree;

    void SetUp() override
    {
        WindowEnvironment::SetUp();
        // The tree leaves patchlist.txt in the server folder. The copy below puts it under the
        // list name the update engine settings choose, so the engine finds the list under that
        // name as well.
        tree = std::make_unique<GameTree>(server, GameTree::Options{kFiles, {}, 5});
        fs::copy_file(server + "/patchlist.txt",
                      server + "/" + UpdateEngineSettings::FromConfiguration(false).listName);
    }

    // Writes each tree file's content into the game folder, so the installation already matches
    // the server and the check finds nothing to fetch.
    void InstallAll() const
    {
        for (const auto& file : tree->Files())
            Write(game + file.name, tree->Content(file));
    }
};

// True only when the button is not hidden and sits at exactly that position with exactly that
// size. A button that is shown but moved or resized fails.
bool Shows(QWidget& button, QPoint at, QSize size)
{
    return !button.isHidden() && button.pos() == at && button.size() == size;
}

}  // namespace

TEST_F(UpdateWindow, LayoutOfTheJapaneseEdition)
{
    UpdateProgressDialog dialog;
    // The window takes the size of skin bitmap 362.
    EXPECT_EQ(dialog.size(), SkinBitmap(362).size());
    EXPECT_EQ(dialog.Skin().DragBandHeight(), 22);
    EXPECT_EQ(dialog.ProgressBar()->geometry(), QRect(36, 70, 348, 10));
    EXPECT_EQ(dialog.ProgressBar()->maximum(), 100);
    EXPECT_TRUE(Shows(*dialog.CancelButton(), {390, 0}, SkinBitmap(208).size()));
    EXPECT_TRUE(Shows(*dialog.WebButton(), {26, 190}, SkinBitmap(298).size()));
    EXPECT_TRUE(Shows(*dialog.CloudButton(), {400, 124}, SkinBitmap(365).size()));
    // Control "1036" must exist as a child but stay hidden in this edition.
    auto* playGo = dialog.findChild<QWidget*>("1036");
    ASSERT_NE(playGo, nullptr);
    EXPECT_TRUE(playGo->isHidden());
    // Every direct child must lie wholly inside the window's rectangle. The child's object name
    // goes into the failure message, so a stray control can be identified.
    for (QWidget* control : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(dialog.rect().contains(control->geometry())) << control->objectName().toStdString();
}

TEST_F(UpdateWindow, AnUpdateInstallsTheFilesAndClosesByItself)
{
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    // With nothing slowed down, the run ends on its own and exec returns 0 without any button
    // being pressed.
    EXPECT_EQ(dialog.exec(), 0);

    EXPECT_TRUE(tree->Differences(game).empty());
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_FALSE(dialog.Failed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dialog.ProgressBar()->value(), 100);
    // After the end, the model no longer holds an engine.
    EXPECT_EQ(dialog.Model()->Engine(), nullptr);
}

TEST_F(UpdateWindow, AnUpToDateInstallationEndsAfterTheCheckWithoutFlags)
{
    // Everything is installed beforehand, so the run stops after its check.
    InstallAll();
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    dialog.exec();

    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_FALSE(dialog.Failed());
    EXPECT_TRUE(ui.messages.empty()) << "the caller tells the player";
    // Both counts equal kFiles because every file was checked and none needed downloading.
    EXPECT_EQ(dialog.Model()->CountText(), "     12 / 12 (1 / 2)");
}

TEST_F(UpdateWindow, AFailedRunShowsError140AndSetsFailed)
{
    // Removing the patch of the third file, with a single retry allowed, makes the run fail. The
    // window then sets Failed and reports exactly one message, with error code 140.
    fs::remove(server + "/" + tree->Files()[2].name + ".pat");
    Config().management.Overwrite("RetryNum", "1");
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    dialog.exec();

    EXPECT_TRUE(dialog.Failed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 140);
}

TEST_F(UpdateWindow, NeitherKeysNorTheSystemCloseItCancelDoesAfterTheEngineStopped)
{
    // The rate limit keeps the download going long enough for the driver to try every way of
    // closing while the engine is still running.
    NginxServer nginx(server, {nullptr, "limit_rate 8k;"});
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&dialog, key);
        QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
        // Escape, Return, Enter, Alt+F4 and close() all leave the window open.
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        // The first Cancel only asks the engine to stop. The window stays until the engine reports
        // its end.
        dialog.CancelButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << "it closes when the engine reports the end";
        dialog.CancelButton()->click();
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(driver.Handled(), 1);
    // A cancelled run sets Cancelled but not Failed, and shows no message. Telling the player is
    // left to the caller.
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_FALSE(dialog.Failed());
    EXPECT_TRUE(ui.messages.empty());

    // The caller's acknowledgement.
    CancelAcknowledgeDialog ack;
    // The acknowledgement shows text 572. Its keys do not close it; only its Cancel button does,
    // and exec then returns 0.
    ModalDriver confirm;
    confirm.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, &ack);
        EXPECT_EQ(ack.Text().toStdString(), Texts().Text(572));
        QTest::keyClick(&ack, Qt::Key_Escape);
        QTest::keyClick(&ack, Qt::Key_Return);
        EXPECT_TRUE(ack.isVisible());
        ack.CancelButton()->click();
    });
    EXPECT_EQ(ack.exec(), 0);
    EXPECT_EQ(confirm.Handled(), 1);
}

TEST_F(UpdateWindow, DestroyingTheWindowDuringARunStopsTheEngine)
{
    NginxServer nginx(server, {nullptr, "limit_rate 8k;"});
    Serve(nginx.BaseUrl());
    auto dialog = std::make_unique<UpdateProgressDialog>();
    dialog->show();
    ASSERT_NE(dialog->Model(), nullptr);
    // Destruction is only tried once the engine has processed something, so the window really goes
    // while a run is in progress.
    ASSERT_TRUE(WaitFor([&] { return dialog->Model()->Engine()->Processed() > 0; }));
    dialog.reset();
    // Destroying the window mid-run produces no message.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(UpdateWindow, CloudPlayFollowsTheCloudPlayer)
{
    // At 1k per second the run outlasts every step of the driver.
    NginxServer nginx(server, {nullptr, "limit_rate 1k;"});
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    int logins = 0;
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        // Without a login dialog to run the button does nothing.
        dialog.CloudButton()->click();
        EXPECT_TRUE(ui.messages.empty());

        // With a login runner set, the button calls it once, with the dialog as parent.
        dialog.runCloudLogin = [&](QWidget* parent) {
            EXPECT_EQ(parent, &dialog);
            ++logins;
        };
        dialog.CloudButton()->click();
        EXPECT_EQ(logins, 1);

        // While this lock is held, the window disables the cloud button within the wait. A forced
        // click then shows text 611 and does not call the login runner.
        platform::InstanceLock cloud(GameLauncher::kCloudLockName);
        EXPECT_TRUE(WaitFor([&] { return !dialog.CloudButton()->isEnabled(); }));
        dialog.CloudButton()->setEnabled(true);
        dialog.CloudButton()->click();
        EXPECT_EQ(logins, 1);
        ASSERT_EQ(ui.TextNumbers(), std::vector<int>{611});
        // Cancel ends the run, so exec can return.
        dialog.CancelButton()->click();
    });
    dialog.exec();
    EXPECT_EQ(driver.Handled(), 1);
}

TEST_F(UpdateWindow, AnOpenCloudLoginHoldsTheEndOfTheRunBack)
{
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    UpdateProgressDialog dialog;
    bool heldBack = false;
    // The runner keeps a LoginDialogOpen alive until the engine has stopped running and two ticks
    // have passed. The window must still be visible then, even though the run is over.
    dialog.runCloudLogin = [&](QWidget*) {
        const LoginDialogOpen open;
        ASSERT_TRUE(WaitFor([&] { return dialog.Model()->Engine()->GetStatus() != Vorn::PatchManager::kRunning; }));
        // Ticks come and go under the login; the window stays.
        QTest::qWait(2 * UpdateProgressDialog::kTickMilliseconds);
        heldBack = dialog.isVisible();
    };
    ModalDriver driver;
    driver.Then([&](QWidget*) { dialog.CloudButton()->click(); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_TRUE(heldBack);
    // Once the login is gone, the run closes normally and all files are installed.
    EXPECT_TRUE(tree->Differences(game).empty());
}
