// The pre-download window driving real runs against nginx, offscreen.

#include <gtest/gtest.h>

#include <filesystem>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "PrecedeServer.h"
#include "predownload/DialogMain.h"
#include "predownload/PredownloadRun.h"
#include "predownload/ProgramTexts.h"
#include "hosttest/TarFile.h"
#include "testui/RecordingUi.h"
#include "toolkit/SkinBitmap.h"

using predownloadtest::PrecedeServer;
using testsupport::ReadWholeFile;
namespace fs = std::filesystem;

namespace {

// Each test records the messages the run shows in ui, and takes its texts from a folder that does
// not exist.
class DialogMainTest : public ::testing::Test {
protected:
    testui::RecordingUi ui;
    TextTable texts = ProgramTexts("/nonexistent/");
    // Counts the calls of the title-bar callback; a run that ends on its own must leave it at 0.
    int titleBarCloses = 0;

    QString Label(DialogMain& dialog, const char* name)
    {
        auto* label = dialog.findChild<QLabel*>(name);
        // A missing label gives a text that no test expects, so the comparison fails instead of
        // crashing.
        return label ? label->text() : QString("(missing)");
    }

    // The file is on its way: it arrives under a temporary name beside its
    // own and takes its name only once complete.
    static bool Arriving(const std::string& folder, const std::string& name)
    {
        std::error_code error;
        // An unreadable folder sets error instead of throwing, and counts as nothing arriving.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            // Matches "slow.bin." followed by anything, so the finished file itself, which has no
            // dot after its name, does not count.
            if (entry.path().filename().string().starts_with(name + "."))
                return true;
        }
        return false;
    }
};

TEST_F(DialogMainTest, ShowsTheRunAndClosesAfterItsMessage)
{
    PrecedeServer server;
    // One list with one 5000-byte file; its ".pat" is dropped when it is installed, as the check
    // of "data/a.pak" shows.
    server.AddList("patchlist3.txt", {{"data/a.pak.pat", testsupport::RandomBytes(5000, 4)}});
    PredownloadRun run(server.CommandLine({"patchlist3.txt"}), server.game, texts);
    DialogMain dialog(run, [this] { ++titleBarCloses; });

    EXPECT_EQ(dialog.windowTitle(), "ZARN precede downloader");
    EXPECT_EQ(Label(dialog, "checking"), "0 %");
    EXPECT_EQ(Label(dialog, "downloading"), "0 %");
    EXPECT_TRUE(fs::is_directory(server.precede)) << "the folder is made when the window opens";

    // exec returns once the finished message has been shown; Accepted means the run closed the
    // window itself.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(Label(dialog, "checking"), "100.0 %");
    EXPECT_EQ(Label(dialog, "downloading"), "100.0 %");
    EXPECT_EQ(ReadWholeFile(server.precede + "data/a.pak"), testsupport::RandomBytes(5000, 4));
    // The record holds the version and the part that CommandLine sets.
    EXPECT_EQ(ReadWholeFile(server.data + "precede.txt"), "9.9.9\t2");
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{PredownloadRun::kFinishedText});
    EXPECT_EQ(titleBarCloses, 0);
}

TEST_F(DialogMainTest, CancelButtonStopsTheRunOnce)
{
    // The rate limit keeps the 200000-byte file downloading for about ten seconds, long enough to
    // press Cancel mid-file.
    PrecedeServer server{"limit_rate 20k;"};
    server.AddList("patchlist1.txt", {{"slow.bin", testsupport::RandomBytes(200000, 5)}});
    PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
    DialogMain dialog(run, [this] { ++titleBarCloses; });
    auto* cancel = dialog.findChild<QPushButton*>("cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");

    // Pressed once the list is on its way.
    QTimer press;
    // Polls every 20 ms from inside exec's event loop until a partial file shows that the list is
    // being fetched.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (Arriving(server.precede, "slow.bin")) {
            press.stop();
            QTest::mouseClick(cancel, Qt::LeftButton);
            // PressCancel took effect, so the window has already disabled the button.
            EXPECT_FALSE(cancel->isEnabled());
        }
    });
    press.start(20);
    dialog.exec();

    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{PredownloadRun::kCancelledText});
    // A cancelled run writes no record.
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
    EXPECT_EQ(titleBarCloses, 0);
}

TEST_F(DialogMainTest, ClosingFromTheTitleBarEndsAtOnceWithoutARecord)
{
    PrecedeServer server{"limit_rate 20k;"};
    server.AddList("patchlist1.txt", {{"slow.bin", testsupport::RandomBytes(200000, 6)}});
    PredownloadRun run(server.CommandLine({"patchlist1.txt"}), server.game, texts);
    DialogMain dialog(run, [this] { ++titleBarCloses; });
    dialog.show();
    // Waits up to 30 seconds for the download to begin before closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Arriving(server.precede, "slow.bin"); }, 30000));

    // close goes through reject, which calls the counting callback instead of ending the test
    // process.
    dialog.close();
    EXPECT_EQ(titleBarCloses, 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(titleBarCloses, 2) << "Escape ends the program the same way";
    // Neither way of closing shows a message.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fs::exists(server.data + "precede.txt"));
}

// Icon 130, or the one an operator's overseas bundle carries.
TEST_F(DialogMainTest, WearsItsIconOrTheOneOfTheOperatorsBundle)
{
    // No list is needed to build the window and read its icon.
    PredownloadRun ours(PredownloadCommandLine{}, "/nonexistent/", texts);
    DialogMain plain(ours, [] {});
    ASSERT_FALSE(plain.windowIcon().isNull());
    EXPECT_EQ(plain.windowIcon().pixmap(32).toImage(), SkinIcon(130).pixmap(32).toImage());

    QImage green(48, 48, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QBuffer png;
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    ASSERT_TRUE(green.save(&png, "PNG"));
    testsupport::TemporaryDirectory program;
    // The bundle holds text 136 and an icon 130 that is plain green, so the centre pixel shows
    // which icon the window uses.
    program.WriteFile("zarnpredownload_na.dll", TarFile(program, {{"texts.txt", "136\tCancelled.\n"},
                                                                   {"icons/130.png", png.data().toStdString()}}));
    program.WriteFile("edition.txt", "na\r\n");
    const TextTable operators = ProgramTexts(program.Path() + "/");
    PredownloadRun theirs(PredownloadCommandLine{}, program.Path() + "/", operators);
    DialogMain own(theirs, [] {});
    const QImage shown = own.windowIcon().pixmap(32).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(16, 16), QColor(Qt::green));
}

TEST_F(DialogMainTest, WithoutAListTheWindowClosesAtOnce)
{
    PrecedeServer server;
    PredownloadRun run(server.CommandLine({}), server.game, texts);
    DialogMain dialog(run, [this] { ++titleBarCloses; });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fs::exists(server.precede));
}

}  // namespace
