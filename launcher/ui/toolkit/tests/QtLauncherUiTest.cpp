/*
 * Tests that QtLauncherUi turns each kind of Message into the right window and brings back the
 * answer: system messages and yes/no questions become QMessageBox, warnings become a WarningDialog
 * in a given style. A ModalDriver runs a callback on the modal window once it is shown, so each
 * test plays the player and then checks that exactly one modal was handled. Further tests cover a
 * question asked from a worker thread and the language of the Yes and No buttons.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "gui/ModalDriver.h"
#include "toolkit/QtLauncherUi.h"
#include "toolkit/QtTranslations.h"
#include "toolkit/WarningDialog.h"

using guitest::ModalDriver;

namespace {

// Caption and text numbers and strings are fixed; only the icon varies between cases.
Message Sample(MessageIcon icon)
{
    Message message;
    message.captionNumber = 129;
    message.textNumber = 125;
    message.caption = "エラー";
    message.text = "zarn.exeは既に起動しています。";
    message.icon = icon;
    return message;
}

}  // namespace

TEST(QtLauncherUi, SystemMessagesAreTopMostBoxesModalToTheProgram)
{
    // Each MessageIcon must map to the QMessageBox icon of the same kind.
    const struct {
        MessageIcon icon;
        QMessageBox::Icon shown;
    } icons[] = {
        {MessageIcon::Error, QMessageBox::Critical},
        {MessageIcon::Warning, QMessageBox::Warning},
        {MessageIcon::Question, QMessageBox::Question},
        {MessageIcon::Information, QMessageBox::Information},
    };
    for (const auto& test : icons) {
        QtLauncherUi ui;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QString("エラー"));
            EXPECT_EQ(box->text(), QString("zarn.exeは既に起動しています。"));
            EXPECT_EQ(box->icon(), test.shown);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            // The box must block the whole program and stay above other windows, not only its
            // parent.
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
            box->button(QMessageBox::Ok)->click();
        });
        // ShowMessage returns only after the driver has clicked Ok, so Handled is read after it.
        ui.ShowMessage(Sample(test.icon));
        EXPECT_EQ(driver.Handled(), 1);
    }
}

TEST(QtLauncherUi, EachKindGoesToItsWindowAndBringsBackTheAnswer)
{
    using Press = std::function<void(QWidget*)>;
    const auto yes = [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::Yes)->click(); };
    const auto no = [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); };
    const auto ok = [](QWidget* m) { qobject_cast<WarningDialog*>(m)->OkButton()->click(); };
    const auto cancel = [](QWidget* m) { qobject_cast<WarningDialog*>(m)->CancelButton()->click(); };
    const auto close = [](QWidget* m) { qobject_cast<WarningDialog*>(m)->CloseButton()->click(); };
    // ShowWarning gives no answer, so its lambda returns false; warning questions use style 1, and
    // the close button answers no, like Cancel.
    const struct {
        const char* name;
        std::function<bool(LauncherUi&)> show;
        bool messageBox;  // else the skinned warning
        int style;
        Press press;
        bool answer;
    } cases[] = {
        {"question, yes", [](LauncherUi& ui) { return ui.AskYesNo(Sample(MessageIcon::Question)); }, true, 0, yes,
         true},
        {"question, no", [](LauncherUi& ui) { return ui.AskYesNo(Sample(MessageIcon::Question)); }, true, 0, no,
         false},
        {"warning", [](LauncherUi& ui) { ui.ShowWarning(Sample(MessageIcon::Warning)); return false; }, false, 0,
         cancel, false},
        {"warning question, yes", [](LauncherUi& ui) { return ui.AskWarningYesNo(Sample(MessageIcon::Question)); },
         false, 1, ok, true},
        {"warning question, no", [](LauncherUi& ui) { return ui.AskWarningYesNo(Sample(MessageIcon::Question)); },
         false, 1, cancel, false},
        {"warning question, ×", [](LauncherUi& ui) { return ui.AskWarningYesNo(Sample(MessageIcon::Question)); },
         false, 1, close, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QtLauncherUi ui;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            if (test.messageBox) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            } else {
                auto* warning = qobject_cast<WarningDialog*>(modal);
                ASSERT_NE(warning, nullptr);
                EXPECT_EQ(warning->Style(), test.style);
                EXPECT_EQ(warning->Text(), QString("zarn.exeは既に起動しています。"));
            }
            // The window's kind and content are checked first; the press then ends it and its
            // answer comes back from show().
            test.press(modal);
        });
        EXPECT_EQ(test.show(ui), test.answer);
        EXPECT_EQ(driver.Handled(), 1);
    }
}

TEST(QtLauncherUi, AQuestionFromAnotherThreadIsAskedOnTheWindowThread)
{
    QtLauncherUi ui;
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        // The dialog lives on the application's thread even though the question came from the
        // worker.
        EXPECT_EQ(modal->thread(), QApplication::instance()->thread());
        qobject_cast<WarningDialog*>(modal)->OkButton()->click();
    });

    // The main thread runs an event loop so the dialog can appear while the worker waits inside
    // AskWarningYesNo.
    QEventLoop loop;
    bool answer = false;
    std::thread worker([&] {
        answer = ui.AskWarningYesNo(Sample(MessageIcon::Question));
        // A queued call is used because the loop belongs to the main thread, not the worker.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    EXPECT_TRUE(answer);
    EXPECT_EQ(driver.Handled(), 1);
}

// The pre-download question of the Japanese edition answers in Japanese; the
// overseas edition keeps Qt's English buttons.
TEST(QtLauncherUi, QuestionButtonsSpeakTheEditionsLanguage)
{
    const struct {
        bool overseas;
        QString yes;
        QString no;
    } editions[] = {
        {true, "&Yes", "&No"},
        {false, "はい(&Y)", "いいえ(&N)"},
    };
    for (const auto& edition : editions) {
        SCOPED_TRACE(edition.overseas ? "overseas" : "Japanese");
        // Loading must succeed for each edition; it sets the standard button labels checked below.
        ASSERT_TRUE(LoadQtTranslations(edition.overseas));
        QtLauncherUi ui;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), edition.yes);
            EXPECT_EQ(box->button(QMessageBox::No)->text(), edition.no);
            box->button(QMessageBox::No)->click();
        });
        EXPECT_FALSE(ui.AskYesNo(Sample(MessageIcon::Question)));
        EXPECT_EQ(driver.Handled(), 1);
    }
    // The translators are the application's children; removing and deleting them returns later
    // tests to Qt's untranslated buttons.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
