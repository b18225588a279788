// zarnfakegame: stands in for the game in the demo install, as "zarn.exe".
// Prints its working directory and its arguments, one a line, then shows them
// in a small window until it is closed. Like the game it holds the lock
// "zarn" while it runs, so a launcher started meanwhile refuses.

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

    platform::InstanceLock lock("zarn");
    if (!lock.Owned()) {
        std::fputs("zarn.exe is already running\n", stderr);
        return 1;
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("zarn.exe (demo game)"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("The launcher started the game like this:")));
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
