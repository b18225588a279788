/*
 * Exercises OpenIdProviderDialog through its modal `exec`. A ModalDriver acts on the dialog once
 * it is showing: it clicks a button found by object name, or presses Escape. The tests check that
 * each button ends the dialog with its OpenIDManager kind and that Escape ends it with kNone. They
 * also check that the skin gives the dialog its size and drag band and places every button inside
 * it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "auth/OpenIDManager.h"
#include "gui/ModalDriver.h"
#include "openidwindows/OpenIdProviderDialog.h"

namespace {

QAbstractButton* Button(QWidget* dialog, const char* id)
{
    // Finds buttons by the object names the dialog's constructor sets; it returns null if a name
    // is absent.
    return dialog->findChild<QAbstractButton*>(id);
}

TEST(OpenIdProviderDialog, EachButtonEndsWithItsKind)
{
    const struct {
        const char* id;
        int result;
    } cases[] = {
        {"1030", OpenIDManager::kLine},
        {"1032", OpenIDManager::kTwitter},
        {"1124", OpenIDManager::kNone},
    };
    for (const auto& c : cases) {
        // A fresh dialog per case, since `exec` ends each one.
        OpenIdProviderDialog dialog;
        guitest::ModalDriver driver;
        driver.Then([&](QWidget* modal) { QTest::mouseClick(Button(modal, c.id), Qt::LeftButton); });
        EXPECT_EQ(dialog.exec(), c.result) << c.id;
        EXPECT_EQ(driver.Handled(), 1);
    }
}

TEST(OpenIdProviderDialog, EscapeGoesBack)
{
    OpenIdProviderDialog dialog;
    guitest::ModalDriver driver;
    driver.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), OpenIDManager::kNone);
}

TEST(OpenIdProviderDialog, SkinPlacesTheButtonsOnTheBackground)
{
    OpenIdProviderDialog dialog;
    // The size and drag band come from the dialog's skin, not from layout. Each button is 210
    // wide; the back button is 48 tall, the other two 52.
    EXPECT_EQ(dialog.size(), QSize(536, 210));
    EXPECT_EQ(dialog.Skin().DragBandHeight(), 22);
    const struct {
        const char* id;
        QRect geometry;
    } cases[] = {
        {"1030", {38, 58, 210, 52}},
        {"1032", {288, 58, 210, 52}},
        {"1124", {46, 140, 210, 48}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Button(&dialog, c.id)->geometry(), c.geometry) << c.id;
        // Each button must lie wholly within the dialog's rectangle.
        EXPECT_TRUE(dialog.rect().contains(c.geometry)) << c.id;
    }
}

}  // namespace
