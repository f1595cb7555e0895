/*
 * Checks the program's message boxes in two ways. The first tests keep a PopUpRecorder in scope,
 * so that each box ends up in its list, and the button handed to its constructor serves as the
 * answer. The last test has no recorder and runs the real modal question, which a queued callback
 * finds among the top-level widgets and answers from inside the box's own event loop.
 */
#include "popUpRecorder.h"
#include "ui/popUp.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

TEST(PopUp, WarningShowsTitleMessageAndOneOkButton) {
    PopUpRecorder recorder;
    PopUp::warning(nullptr, "Real-Time Lunaro GUI",
                   "Warning: Selected Port [COM3] is not available!");
    ASSERT_EQ(recorder.shown.size(), 1u);
    const auto& box = recorder.shown.front();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, "Real-Time Lunaro GUI");
    EXPECT_EQ(box.text, "Warning: Selected Port [COM3] is not available!");
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(PopUp, QuestionOffersYesAndNoAndIsTrueOnlyForYes) {
    const struct {
        QMessageBox::StandardButton pressed;
        bool answer;
    } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
    for (const auto& c : cases) {
        // A new recorder for each case, so that the list holds this question alone and its size is
        // 1 in the second round too.
        PopUpRecorder recorder(c.pressed);
        EXPECT_EQ(PopUp::question(nullptr, "Title", "Quit?"), c.answer) << c.pressed;
        ASSERT_EQ(recorder.shown.size(), 1u);
        EXPECT_EQ(recorder.shown[0].icon, QMessageBox::Question);
        EXPECT_EQ(recorder.shown[0].title, "Title");
        EXPECT_EQ(recorder.shown[0].text, "Quit?");
        EXPECT_EQ(recorder.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

namespace {

QMessageBox* shown_box() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Runs the real modal question; `act` is applied to the box once its own event loop runs.
bool answer_real_question(const std::function<void(QMessageBox&)>& act) {
    // Queued before the question is asked, because that call blocks until the box is answered. The
    // zero timeout fires as soon as an event loop runs.
    QTimer::singleShot(0, [act] {
        QMessageBox* box = shown_box();
        if (box) act(*box);
    });
    return PopUp::question(nullptr, "Title", "Quit?");
}

}  // namespace

TEST(PopUp, RealQuestionBoxAnswersNoWhenClosedOrEscaped) {
    const struct {
        const char* action;
        std::function<void(QMessageBox&)> act;
        bool answer;
    } cases[] = {
        {"Escape",
         [](QMessageBox& b) {
             // Sent straight to the box, so the key needs no keyboard focus and has been handled
             // when sendEvent returns.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&b, &press);
         },
         false},
        {"title-bar close", [](QMessageBox& b) { b.close(); }, false},
        {"No button", [](QMessageBox& b) { b.button(QMessageBox::No)->click(); }, false},
        {"Yes button", [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto& c : cases) EXPECT_EQ(answer_real_question(c.act), c.answer) << c.action;
}
