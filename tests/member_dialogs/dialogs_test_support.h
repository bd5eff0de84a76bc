#pragma once
// Valid CNPs and a work month for the member and supplement dialog tests.

#include "applications_list/list_test_support.h"
#include "core/dialogs/problem_balloon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vatrix::testing {

inline const int kWorkMonth = MonthKey(u"11.2026");

/// `first12` followed by its control digit (key "279146358279").
inline QString validCnp(const QString &first12)
{
    static const char key[] = "279146358279";
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += first12[i].digitValue() * (key[i] - '0');
    const int control = sum % 11 == 10 ? 1 : sum % 11;
    return first12 + QString::number(control);
}

/// A valid CNP with its last digit changed.
inline QString wrongControlCnp(const QString &first12)
{
    QString cnp = validCnp(first12);
    cnp[12] = QChar(u'0' + (cnp[12].digitValue() + 1) % 10);
    return cnp;
}

/// A session whose work month is 11.2026.
struct DialogFixture : SessionFixture {
    DialogFixture() { session->setWorkMonth(QStringLiteral("11.2026")); }
};

/// Puts a marker into the shared balloon, so a test sees whether the next refusal showed anything.
inline void resetBalloon(QWidget *at)
{
    dialogs::ProblemBalloon::instance().showAt(QStringLiteral("-"), at);
}

inline QString balloonText() { return dialogs::ProblemBalloon::instance().text(); }

template <typename W = QLineEdit>
W *child(QWidget &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        throw std::logic_error(std::string("no child ") + name);
    return w;
}

/// Presses `button` and expects the balloon `text` pointing at the input `at` from below, the
/// focus in that input. The dialog must be shown (laid out), or every input sits at the same
/// place.
inline void expectRefusal(QWidget &dialog, const char *button, const QString &text, const char *at)
{
    resetBalloon(&dialog);
    child<QPushButton>(dialog, button)->click();
    EXPECT_EQ(balloonText(), text);
    QWidget *input = child<QWidget>(dialog, at);
    EXPECT_EQ(dialogs::ProblemBalloon::instance().tip(), input->mapToGlobal(QPoint(10, input->height())));
    EXPECT_EQ(dialog.focusWidget(), input);
}

}  // namespace vatrix::testing
