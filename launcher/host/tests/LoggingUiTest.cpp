/*
 * Checks LoggingUi, which wraps another LauncherUi. It appends each message as one tab-separated
 * line to zarnlauncher.log in the folder it was given, then forwards the unchanged message to the
 * inner UI and returns that UI's answer. A RecordingUi is the inner UI, and the helpers split the
 * log back into lines and fields. The tests cover the seven fields, escaping, appending to an
 * older log, a folder that cannot be written, and the log's 0600 permissions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/LoggingUi.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
using testui::RecordingUi;

namespace {

// getline drops each '\n' and still yields a final unended line, so "a\nb\n" gives {"a","b"} with
// no empty third line.
std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    std::istringstream stream(content);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Splits at every tab and keeps empty fields: "a\t\tb" gives {"a","","b"}, and a line without a
// tab gives one field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Fixed numbers and texts let the log fields be compared as literal strings; only the error code
// varies between tests.
Message Sample(int errorCode)
{
    Message message;
    message.captionNumber = 201;
    message.textNumber = 400;
    message.errorCode = errorCode;
    message.caption = "最新バージョン取得エラー";
    message.text = "ファイルが見つかりません。";
    return message;
}

// One row per box kind: the name the log must show, the kind RecordingUi must record, and whether
// the box returns an answer.
struct Kind {
    const char* name;
    RecordingUi::Kind recorded;
    bool asks;
    std::function<bool(LauncherUi&, const Message&)> show;  // the answer; false for boxes without one
};

const Kind kKinds[] = {
    {"message", RecordingUi::Kind::Message, false,
     [](LauncherUi& ui, const Message& m) { ui.ShowMessage(m); return false; }},
    {"question", RecordingUi::Kind::Question, true, [](LauncherUi& ui, const Message& m) { return ui.AskYesNo(m); }},
    {"warning", RecordingUi::Kind::Warning, false,
     [](LauncherUi& ui, const Message& m) { ui.ShowWarning(m); return false; }},
    {"warning-question", RecordingUi::Kind::WarningQuestion, true,
     [](LauncherUi& ui, const Message& m) { return ui.AskWarningYesNo(m); }},
};

}  // namespace

TEST(LoggingUi, EachKindIsLoggedThenForwardedWithItsAnswer)
{
    // Both answers are run so that an asking box must pass the inner answer through, while the
    // other boxes must give false whatever the inner UI would say.
    for (const bool answer : {false, true}) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + (answer ? " yes" : " no"));
            // A fresh folder on each pass makes the log hold exactly this one message.
            TemporaryDirectory directory;
            RecordingUi inner(answer);
            LoggingUi logging(inner, directory.Path());

            const bool got = kind.show(logging, Sample(104));

            EXPECT_EQ(got, kind.asks && answer);
            ASSERT_EQ(inner.kinds.size(), 1u);
            EXPECT_EQ(inner.kinds[0], kind.recorded);
            EXPECT_EQ(inner.messages[0].text, Sample(104).text);

            const auto lines = Lines(ReadWholeFile(directory / "zarnlauncher.log"));
            ASSERT_EQ(lines.size(), 1u);
            const auto fields = Fields(lines[0]);
            // The seven fields are time, kind name, error code, caption number, text number,
            // caption and text, e.g. "<time>\tmessage\t104\t201\t400\t<caption>\t<text>".
            ASSERT_EQ(fields.size(), 7u) << lines[0];
            EXPECT_TRUE(std::regex_match(fields[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << fields[0];
            EXPECT_THAT(std::vector<std::string>(fields.begin() + 1, fields.end()),
                        ::testing::ElementsAre(kind.name, "104", "201", "400", "最新バージョン取得エラー",
                                               "ファイルが見つかりません。"));
        }
    }
}

TEST(LoggingUi, EveryMessageStaysOnOneLineAndLaterOnesAreAppended)
{
    TemporaryDirectory directory;
    // The older line must survive, so the log is appended to, not rewritten.
    directory.WriteFile("zarnlauncher.log", "earlier\n");
    RecordingUi inner;
    LoggingUi logging(inner, directory.Path());

    Message multiLine = Sample(104);
    // The text holds a line break, a tab and backslashes, all of which would split or blur a log
    // line if written raw.
    multiLine.text = "一行目\n二行目\tタブ C:\\ZARN\\data\n[No.104 Win32Error=5]";
    logging.ShowMessage(multiLine);
    logging.ShowWarning(Sample(0));

    const auto lines = Lines(ReadWholeFile(directory / "zarnlauncher.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier");
    // In the log a newline becomes backslash-n, a tab becomes backslash-t and each backslash is
    // doubled, so "C:\ZARN" is logged as "C:\\ZARN". Because the raw tab is escaped, the text
    // remains the last field.
    EXPECT_EQ(Fields(lines[1]).back(), "一行目\\n二行目\\tタブ C:\\\\ZARN\\\\data\\n[No.104 Win32Error=5]");
    EXPECT_EQ(Fields(lines[2])[1], "warning");
    // Escaping applies only to the log; the inner UI gets the text unchanged.
    EXPECT_EQ(inner.messages[0].text, multiLine.text);
}

TEST(LoggingUi, AnUnwritableLogStillShowsTheMessage)
{
    TemporaryDirectory directory;
    const std::string missing = directory / "no-such-folder";
    RecordingUi inner(true);
    LoggingUi logging(inner, missing);

    // The inner UI is still asked and its yes is returned, although the log could not be opened.
    EXPECT_TRUE(logging.AskWarningYesNo(Sample(0)));
    EXPECT_EQ(inner.TextNumbers(), std::vector<int>{400});
    // LoggingUi must not create the folder it logs into.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Messages name the account: the log is the player's alone, whatever the
// umask, also when an older log was open to others.
TEST(LoggingUi, LogIsTheOwnersAlone)
{
    // With umask 0 the new file's bits come from the logger alone, so any group or other access it
    // allowed would show.
    const mode_t umask = ::umask(0);
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "older 0644 log" : "new log");
        TemporaryDirectory directory;
        if (existed) {
            directory.WriteFile("zarnlauncher.log", "earlier\n");
            // An older log readable by others must be narrowed to 0600 when written to, not only a
            // new one.
            std::filesystem::permissions(directory / "zarnlauncher.log", std::filesystem::perms(0644));
        }
        RecordingUi inner;
        LoggingUi logging(inner, directory.Path());
        logging.ShowMessage(Sample(108));

        struct stat info {};
        ASSERT_EQ(::stat((directory / "zarnlauncher.log").c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits of st_mode and keeps the permission and
        // special bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(Lines(ReadWholeFile(directory / "zarnlauncher.log")).size(), existed ? 2u : 1u);
    }
    ::umask(umask);
}
