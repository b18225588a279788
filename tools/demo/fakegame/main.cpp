// zarnfakegame: stands in for the game in the demo install, as "zarn.exe".
// Prints its working directory and its arguments, one a line, then shows them
// in a small window until it is closed. Like the game it holds the lock
// "zarn" while it runs, so a launcher started meanwhile refuses.
// Copied as "zarncloud.exe" it stands in for the cloud client instead and
// holds that client's lock "ZOZEZUZA", which the cloud login waits for.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/InstanceLock.h"

int main(int argc, char** argv)
{
    // Taken before QApplication, which removes the arguments it knows.
    std::vector<std::string> lines{"working directory: " + std::filesystem::current_path().string()};
    for (int i = 1; i < argc; ++i)
        lines.push_back("argument " + std::to_string(i) + ": " + argv[i]);

    // Keyed on the program name: the launcher starts the cloud client by its
    // file name and passes no option that would tell the two apart.
    const bool cloud = std::filesystem::path(argv[0]).filename() == "zarncloud.exe";
    const std::string program = cloud ? "zarncloud.exe" : "zarn.exe";
    platform::InstanceLock lock(cloud ? "ZOZEZUZA" : "zarn");
    if (!lock.Owned()) {
        std::fprintf(stderr, "%s is already running\n", program.c_str());
        return 1;
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromStdString(program) +
                          (cloud ? QStringLiteral(" (demo cloud client)") : QStringLiteral(" (demo game)")));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(cloud ? QStringLiteral("The launcher started the cloud client like this:")
                                       : QStringLiteral("The launcher started the game like this:")));
    auto* list = new QListWidget;
    for (const std::string& line : lines)
        list->addItem(QString::fromStdString(line));
    layout->addWidget(list);
    auto* closeButton = new QPushButton(QStringLiteral("Close"));
    QObject::connect(closeButton, &QPushButton::clicked, &window, &QWidget::close);
    layout->addWidget(closeButton);
    window.resize(640, 320);
    window.show();
    return application.exec();
}
