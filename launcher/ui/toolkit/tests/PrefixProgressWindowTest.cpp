#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "host/TextTable.h"
#include "toolkit/PrefixProgressWindow.h"

// The set-up runs on a worker while the window thread waits: the window must
// come up, say why, stay through Escape, and go when the set-up ends.
TEST(PrefixProgressWindow, ShownWhileThePrefixIsMadeFromAnotherThread)
{
    QtPrefixProgress progress;
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::thread worker([&] {
        progress.PrefixCreationStarted();
        // Until the window thread has shown it, the set-up "runs".
        while (!seen.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        progress.PrefixCreationEnded();
        done.store(true);
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        PrefixProgressWindow* window = progress.Window();
        if (!window || !window->isVisible() || seen.load())
            return;
        QTest::keyClick(window, Qt::Key_Escape);
        window->close();
        EXPECT_TRUE(window->isVisible());
        seen.store(true);
    });
    look.start(10);

    progress.WaitUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(seen.load());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_EQ(PrefixProgressWindow::Text().toStdString(), Texts().Text(660));
    EXPECT_NE(PrefixProgressWindow::Text().indexOf("Wine"), -1);
}
