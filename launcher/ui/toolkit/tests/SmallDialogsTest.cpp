/*
 * Tests the splash window's size, title, icon, frameless and modeless state, and the connecting
 * window, which ignores Escape and close requests and closes itself once SetAnswerArrived is
 * called, from another thread or even before exec.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QTest>

#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "toolkit/ConnectingWindow.h"
#include "toolkit/SplashWindow.h"
#include "toolkit/SkinBitmap.h"

using guitest::ModalDriver;

TEST(SplashWindow, IsAModelessWindowTheSizeOfItsBackground)
{
    SplashWindow splash;
    splash.show();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(splash.isModal());
    EXPECT_EQ(splash.size(), SkinBitmap(215).size());
    EXPECT_EQ(splash.windowTitle().toStdString(), Texts().Text(101));
    EXPECT_FALSE(splash.windowIcon().isNull());
    EXPECT_EQ(splash.windowIcon().pixmap(32).toImage(), SkinIcon(128).pixmap(32).toImage());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

TEST(ConnectingWindow, StaysUntilTheAnswerHasArrivedThenClosesItself)
{
    ConnectingWindow dialog;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        // Neither the keyboard nor the system closes it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        // Still visible after both attempts; the worker below is joined before the callback
        // returns, so the answer is set before the event loop runs again.
        EXPECT_TRUE(dialog.isVisible());
        // The answer arrives on another thread.
        std::thread([&dialog] { dialog.SetAnswerArrived(); }).join();
    });

    dialog.exec();
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ConnectingWindow, AnAnswerBeforeItIsShownClosesItOnTheFirstTick)
{
    ConnectingWindow dialog;
    // Set before exec, the answer is seen on the first tick, so exec returns with no player
    // acting.
    dialog.SetAnswerArrived();
    dialog.exec();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ConnectingWindow::Text(), QString("通信中…"));
}
