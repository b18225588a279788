/*
 * Checks how numbered error codes map to caption and body texts. NumberedErrorMessage builds a
 * Message from a given TextTable and gives nothing for an unknown code. ReportError and
 * ReportWin32Error show their message through the process UI, which a live RecordingUi replaces.
 * FatalSystemError shows its message and ends the process. With no UI installed, Ui() writes to
 * standard error and answers no.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/NumberedError.h"
#include "platform/FileSystem.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::TemporaryDirectory;

namespace {

struct Expected {
    int code;
    int captionNumber;
    int textNumber;
};

// Codes do not map to numbers by one rule (140 uses text 107, 130 uses 590), so each pair is
// listed.
constexpr Expected kTable[] = {
    {100, 201, 400}, {101, 201, 401}, {102, 201, 402}, {103, 201, 403}, {104, 201, 404},
    {105, 200, 405}, {106, 201, 406}, {120, 211, 420}, {121, 211, 421}, {130, 129, 590},
    {107, 129, 591}, {140, 129, 107}, {108, 129, 613},
};

// Every text a numbered error uses is "T<number>", so a wrong number shows.
class NumberedError : public ::testing::Test {
protected:
    // Writes "number\tT<number>" lines for every caption and text number; a number shared by
    // several rows is only written again.
    void SetUp() override
    {
        std::string bundle;
        for (const auto& entry : kTable) {
            for (const int number : {entry.captionNumber, entry.textNumber})
                bundle += std::to_string(number) + "\tT" + std::to_string(number) + "\n";
        }
        // Without the bundle every lookup would fall back to the built-in texts, and the "T"
        // checks below could not tell numbers apart.
        ASSERT_TRUE(texts.LoadBundle(directory.WriteFile("bundle.txt", bundle)));
    }

    TemporaryDirectory directory;
    TextTable texts;
};

}  // namespace

TEST_F(NumberedError, EachCodeSelectsItsCaptionAndBody)
{
    const std::string detail = "C:\\ZARN\\data\\win32\\file.dat";
    for (const auto& entry : kTable) {
        SCOPED_TRACE(entry.code);
        const std::string body = "T" + std::to_string(entry.textNumber);
        // Every body ends with the code in brackets on its own line.
        const std::string last = "\n[No." + std::to_string(entry.code) + "]";

        // Without detail the body is text plus trailer; with detail, the detail sits on its own
        // line between them.
        const auto plain = NumberedErrorMessage(texts, entry.code, nullptr);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->caption, "T" + std::to_string(entry.captionNumber));
        EXPECT_EQ(plain->text, body + last);
        EXPECT_EQ(plain->captionNumber, entry.captionNumber);
        EXPECT_EQ(plain->textNumber, entry.textNumber);
        EXPECT_EQ(plain->errorCode, entry.code);
        EXPECT_EQ(plain->icon, MessageIcon::Error);

        const auto detailed = NumberedErrorMessage(texts, entry.code, &detail);
        ASSERT_TRUE(detailed);
        EXPECT_EQ(detailed->text, body + "\n" + detail + last);
    }
}

TEST_F(NumberedError, UnknownCodesShowNothing)
{
    testui::RecordingUi ui;
    // Rejected values include zero, a negative, gaps between table codes (99, 109, 110, 131) and
    // numbers that are captions or texts rather than codes.
    for (const int code : {0, -1, 99, 109, 110, 131, 201, 400}) {
        EXPECT_FALSE(NumberedErrorMessage(texts, code, nullptr)) << code;
        ReportError(code);
    }
    // ReportError went to the installed RecordingUi, so an empty record shows that unknown codes
    // show nothing at all.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(NumberedErrorReport, ShownThroughTheProcessUiWithTheBuiltInTexts)
{
    testui::RecordingUi ui;
    const std::string detail = "patchlist_all.txt";
    // No bundle is loaded here, so the texts come from the built-in table through Texts().
    ReportError(103, &detail);
    ReportWin32Error("CreateFile zarn.exe", 5);

    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "最新バージョン取得エラー");
    EXPECT_EQ(ui.messages[0].text, Texts().Text(403) + "\npatchlist_all.txt\n[No.103]");

    const Message& win32 = ui.messages[1];
    EXPECT_EQ(win32.errorCode, 104);
    EXPECT_EQ(win32.captionNumber, 201);
    EXPECT_EQ(win32.textNumber, 404);
    EXPECT_EQ(win32.caption, Texts().Text(201));
    // A Win32 failure is shown as code 104 with the operation as detail and the system code added
    // inside the trailer's brackets.
    EXPECT_EQ(win32.text, Texts().Text(404) + "\nCreateFile zarn.exe\n[No.104 Win32Error=5]");
    EXPECT_EQ(win32.icon, MessageIcon::Error);
}

TEST(NumberedErrorReport, FatalSystemErrorShowsTheLastErrorAndEndsWithExitCodeZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryDirectory directory;
    // The fallback UI writes "caption: text" to standard error.
    EXPECT_EXIT(
        {
            platform::FileSize(directory / "missing");  // leaves ENOENT as the last error
            FatalSystemError("CreateWindow failed");
        },
        ::testing::ExitedWithCode(0),
        "エラー: Windows system error\\.\nGetLastError:2\nCreateWindow failed\n\n\\[No\\.130\\]\n");
}

TEST(FallbackUi, WritesCaptionAndTextToStandardErrorAndAnswersNo)
{
    Message question;
    question.caption = "Caption";
    question.text = "Two\nlines";
    ::testing::internal::CaptureStderr();
    // No RecordingUi is alive in this test, so Ui() is the fallback: each box writes "caption:
    // text" with line breaks kept, and questions give false.
    const bool yes = Ui().AskYesNo(question);
    const bool warningYes = Ui().AskWarningYesNo(question);
    Ui().ShowMessage(question);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Caption: Two\nlines\nCaption: Two\nlines\nCaption: Two\nlines\n");
    EXPECT_FALSE(yes);
    EXPECT_FALSE(warningYes);
}
