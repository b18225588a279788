// diagnostics_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// connection test window in each of its states and the environment report
// window as PNG files, in Japanese and, with the bundle, in English. Nothing
// is started.
#include "diagnosticswindows/ConnectionTestDialog.h"
#include "diagnosticswindows/EnvironmentReportWaitDialog.h"
#include "gui/ScreenshotMain.h"
#include "host/TextTable.h"

namespace {

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

void Render(ScreenshotSet& screenshots)
{
    const QString failed = Text(ConnectionTest::kFailedText);
    const struct {
        const char* name;
        QString text;
    } outcomes[] = {
        {"succeeded", Text(ConnectionTest::kSucceededText)},
        {"http_status", failed + "(ErrorCode: 404)"},
        {"no_network", failed + "(ErrorCode: 12029)"},
    };

    ConnectionTestDialog testing({}, "unused/");
    screenshots.Save(testing, "proxy_test_testing");
    for (const auto& outcome : outcomes) {
        ConnectionTestDialog ended({}, "unused/");
        ended.ShowOutcome(outcome.text);
        screenshots.Save(ended, QString("proxy_test_") + outcome.name);
    }

    EnvironmentReportWaitDialog waiting("unused/", "unused");
    screenshots.Save(waiting, "environment_report_wait");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
