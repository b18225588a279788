// The environment report window with a recording stand-in for the report
// program, and the Feature page's opener of the network settings.

#include <filesystem>
#include <fstream>

#include "DiagnosticsEnvironment.h"
#include "diagnosticswindows/SettingsTools.h"
#include "diagnosticswindows/EnvironmentReportWaitDialog.h"
#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "support/RecordingProgram.h"

using guitest::ModalDriver;
using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;
namespace fs = std::filesystem;

namespace {

using ReportWindow = DiagnosticsEnvironment;
using NetworkSettings = DiagnosticsEnvironment;

// Looks up text `number` of the launcher's text table and turns it into a QString, so it can be
// compared with the window's title and label.
QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

}  // namespace

// A stale report is written first so the test can see the window remove it before the program
// starts. The modal callback checks the recording, then writes the report as the program would.
// The window's polling finds that report and announces it once.
TEST_F(ReportWindow, StartsTheProgramWaitsForTheReportAndTellsWhereItIs)
{
    const std::string report = data + "zarn_dxdiag.txt";
    std::ofstream(report) << "stale report";
    WriteRecordingProgram(game + "zarnsysreport", root / "record");

    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* window = qobject_cast<EnvironmentReportWaitDialog*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), Text(502));
        EXPECT_EQ(window->Label().text(), Text(503));
        EXPECT_FALSE(fs::exists(report)) << "the old report is gone before the program starts";
        // The recorded arguments must be "/t" and the whole report path. The data folder's name
        // holds a blank, so the path has to arrive as a single argument.
        const auto recording = AwaitRecording(root / "record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->program, game + "zarnsysreport");
        EXPECT_EQ(recording->arguments, (std::vector<std::string>{"/t", report}));
        EXPECT_TRUE(ui.messages.empty());
        // The program writes its report.
        std::ofstream(report) << "report";
    });
    RunEnvironmentReport(nullptr);

    // Exactly one modal ran, and it was followed by exactly one message: caption 501 and text 500,
    // ending with the report's path.
    EXPECT_EQ(driver.Handled(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.All()[0].kind, testui::RecordingUi::Kind::Message);
    EXPECT_EQ(ui.messages[0].captionNumber, 501);
    EXPECT_EQ(ui.messages[0].caption, Texts().Text(501));
    EXPECT_EQ(ui.messages[0].textNumber, 500);
    EXPECT_EQ(ui.messages[0].text, Texts().Text(500) + report);
}

// Start is never called here, so a report that appears in the data folder is not announced.
// Waiting three ticks lets the window poll several times while it stays visible.
TEST_F(ReportWindow, AProgramThatDoesNotStartLeavesTheWindowToThePlayer)
{
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        // Even a report from elsewhere is not announced: nothing was started.
        std::ofstream(data + "zarn_dxdiag.txt") << "not ours";
        QTest::qWait(3 * EnvironmentReportWaitDialog::kTickMilliseconds);
        EXPECT_TRUE(modal->isVisible());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EnvironmentReportWaitDialog window;
    // Escape rejects the dialog, so exec returns 0 and nothing is recorded.
    EXPECT_EQ(window.exec(), 0);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NetworkSettings, OpenWithTheDesktopsProgramOrAWarning)
{
    // Only the programs of this folder can start.
    fs::create_directories(root / "bin/tools");
    // PATH now lists only two folders under the root, holding nothing but mv, so the opener has to
    // fall back to warning with text 651.
    fs::create_symlink("/bin/mv", root / "bin/tools/mv");
    environment.Set("PATH", root / "bin:" + root / "bin/tools");

    OpenInternetProperties(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.All()[0].kind, testui::RecordingUi::Kind::Warning);
    EXPECT_EQ(ui.messages[0].textNumber, 651);
    EXPECT_EQ(ui.messages[0].text, Texts().Text(651));

    ui.Clear();
    // Once nm-connection-editor sits in the first PATH folder, the opener starts it and shows no
    // message.
    WriteRecordingProgram(root / "bin/nm-connection-editor");
    OpenInternetProperties(nullptr);
    EXPECT_TRUE(AwaitRecording(root / "bin/nm-connection-editor.record"));
    EXPECT_TRUE(ui.messages.empty());
}
