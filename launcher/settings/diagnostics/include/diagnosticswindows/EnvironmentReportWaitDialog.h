#pragma once

#include <string>

#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "settings/EnvironmentReport.h"

// "環境情報ファイル出力中": starts the report program when it opens and
// waits for the report file; once it is there, tells the player where and
// closes. A program that never starts leaves it waiting for the player to
// close it.
class EnvironmentReportWaitDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 216;
    static constexpr int kTickMilliseconds = 500;
    static constexpr const char* kReportProgram = "zarnsysreport";

    // The report program in the launcher's folder, the report in the data folder.
    explicit EnvironmentReportWaitDialog(QWidget* parent = nullptr);
    EnvironmentReportWaitDialog(std::string dataDirectory, std::string reportProgram, QWidget* parent = nullptr);

    const QLabel& Label() const { return label_; }
    const EnvironmentReport& Report() const { return report_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTimer();

    const std::string dataDirectory_;
    const std::string reportProgram_;
    EnvironmentReport report_;
    QLabel label_;
    QTimer timer_;
    bool started_ = false;
};
