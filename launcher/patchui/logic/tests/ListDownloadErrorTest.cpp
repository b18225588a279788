/*
 * Checks which numbered error box ReportListDownloadError shows for each error kind and code, and
 * with what detail, using a recording UI. A table covers HTTP status, write, verification,
 * network, cancel, version and no-error cases. A separate test checks that a failed move shows the
 * file and the system error code.
 */
#include <gtest/gtest.h>

#include "host/NumberedError.h"
#include "host/TextTable.h"
#include "patchuilogic/ListDownloadError.h"
#include "testui/RecordingUi.h"

TEST(ListDownloadError, EachKindShowsItsBoxWithItsDetail)
{
    const std::string file = "/games/zarn/data/x.pat";
    const struct {
        int kind;
        int64_t code;
        std::string fileName;
        // Each case sets the expected box number, where 0 means no box, and the detail text
        // expected in it.
        int box;  // 0: nothing shown
        std::string detail;
    } cases[] = {
        {kListFileHttpStatus, 404, file, 100, "HTTP Status:404\nFilename:" + file},
        {kListFileHttpStatus, 503, file, 101, "HTTP Status:503\nFilename:" + file},
        {kListFileHttpStatus, 500, file, 102, "HTTP Status:500\nFilename:" + file},
        {kListFileHttpStatus, 403, file, 103, "HTTP Status:403\nFilename:" + file},
        {kListFileHttpStatus, 502, "", 103, "HTTP Status:502"},
        {kListWriteFailed, 28, file, 106, file},
        {kListVerificationFailed, 10, file, 103, file},
        {kListNetworkError, 12029, file, 103, "WinHTTP Error:12029"},
        {kListHttpStatus, 404, file, 100, "HTTP Status:404\nFilename:" + file},
        {kListHttpStatus, 403, file, 103, "HTTP Status:403\nFilename:" + file},
        {kListCancelled, 0, "", 0, ""},
        {kListVersionCheckFailed, 12002, "", 0, ""},  // the fetch has shown its own box
        {kListNoError, 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " code " + std::to_string(c.code));
        // A fresh recorder for each case, so each case's messages are counted on their own.
        testui::RecordingUi ui;
        ReportListDownloadError(c.kind, c.code, c.fileName);
        if (c.box == 0) {
            EXPECT_TRUE(ui.messages.empty());
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].errorCode, c.box);
        // The expected text is built with the same NumberedErrorMessage call, so this checks the
        // box number and detail, not the wording of the table text.
        EXPECT_EQ(ui.messages[0].text, NumberedErrorMessage(Texts(), c.box, &c.detail)->text);
    }
}

TEST(ListDownloadError, AFailedMoveShowsTheSystemErrorCode)
{
    testui::RecordingUi ui;
    ReportListDownloadError(kListMoveFailed, 13, "/games/zarn/tool.exe.pat");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, 104);
    EXPECT_NE(ui.messages[0].text.find("\n/games/zarn/tool.exe.pat\n"), std::string::npos) << ui.messages[0].text;
    // The box ends with its number and the system error code, and the file sits on a line of its
    // own.
    EXPECT_TRUE(ui.messages[0].text.ends_with("[No.104 Win32Error=13]")) << ui.messages[0].text;
}
