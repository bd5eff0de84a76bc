// The message dialog shows all of its text: the longest message of the program (a legislation
// entry whose act is not saved yet: the act's title, its publication, where to get it and where
// to save it, then the question its Da/Nu answers) opened from the main window, and a text longer
// than the screen, which scrolls inside a dialog that stays on the screen.

#include "running_program.h"

#include "core/embedded_files.h"
#include "ui/legislation.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// What the dialog showed, looked at while it was on the screen.
struct Shown {
    QString text;
    bool wholeTextFits = false;   // the wrapped text's height fits in the visible area
    bool lastLineVisible = false;  // the text's end lies inside the dialog, above the buttons' band
    bool onScreen = false;
    bool scrolls = false;
    bool endReachable = false;    // scrolled to the end, the last line shows
};

Shown look(QWidget *modal)
{
    Shown s;
    auto *dialog = qobject_cast<dialogs::TErori *>(modal);
    if (!dialog) {
        ADD_FAILURE() << "not the message dialog: " << modal->metaObject()->className();
        return s;
    }
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("textLabel"));
    s.text = label->text();
    const int needed = label->heightForWidth(label->width());
    const QRect visible = label->visibleRegion().boundingRect();  // what the dialog lets be seen of it
    s.wholeTextFits = label->height() >= needed && visible.top() <= 0 && visible.height() >= needed;
    const QWidget *buttons = dialog->button(dialogs::OK)->parentWidget();
    const QPoint end = label->mapTo(dialog, QPoint(label->width() / 2, needed - 1));
    s.lastLineVisible = s.wholeTextFits && end.y() < buttons->y() && dialog->rect().contains(end);
    s.onScreen = dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
    if (auto *area = dialog->findChild<QScrollArea *>()) {
        s.scrolls = area->verticalScrollBar()->maximum() > 0;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        s.endReachable = label->visibleRegion().boundingRect().bottom() >= label->height() - 1;
    }
    return s;
}

TEST(LongMessages, TheLegislationMessageShowsItsQuestionAndDaOpensTheFolderOrSaysWhereItIs)
{
    if (hasResource("Lege", "HG1073"))
        GTEST_SKIP() << "this build carries the act; its message is not shown";
    RunningProgram p;
    p.logIn();
    QStringList opened;
    p.main.openDocument = [&](const QString &path) {
        opened << path;
        return false;  // no file browser
    };
    dialogs::ScopedMessageAnswerer realDialog{nullptr};
    Shown question, answer;
    whenModalShown([&](QWidget *modal) {
        question = look(modal);
        whenModalShown([&](QWidget *second) {
            answer = look(second);
            QTest::mouseClick(qobject_cast<dialogs::TErori *>(second)->button(dialogs::OK), Qt::LeftButton);
        });
        QTest::mouseClick(qobject_cast<dialogs::TErori *>(modal)->button(dialogs::Da), Qt::LeftButton);
    });
    p.chooseFromMenu("MBut3", p.main.reportsMenu(), QStringLiteral("H.G.1073/2021 - Norme"));

    const QString folder = legislationFolder(p.f.data);
    EXPECT_TRUE(question.text.endsWith("Deschidem dosarul acum?")) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(question.wholeTextFits);
    EXPECT_TRUE(question.lastLineVisible);
    EXPECT_TRUE(question.onScreen);
    EXPECT_FALSE(question.scrolls);

    EXPECT_EQ(opened, QStringList({folder}));
    EXPECT_FALSE(answer.text.contains("Nu pot deschide documentul")) << answer.text.toStdString();
    EXPECT_TRUE(answer.text.contains(QDir::toNativeSeparators(folder))) << answer.text.toStdString();
    EXPECT_TRUE(answer.lastLineVisible);
}

TEST(LongMessages, AShortMessageKeepsTheDialogsOwnSizeAndALongOneScrollsOnTheScreen)
{
    RunningProgram p;
    dialogs::ScopedMessageAnswerer realDialog{nullptr};
    QSize shortSize;
    whenModalShown([&](QWidget *modal) { shortSize = modal->size(); });
    dialogs::Mesaj("Stergere", "\rStergeti cererea ?", dialogs::Da | dialogs::Nu, dialogs::Confirmation);
    EXPECT_EQ(shortSize, QSize(339, 171));

    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Randul %1 al unui mesaj mai lung decat ecranul").arg(i);
    lines << QStringLiteral("Ultimul rand");
    Shown tall;
    bool buttonShown = false;
    whenModalShown([&](QWidget *modal) {
        tall = look(modal);
        auto *ok = qobject_cast<dialogs::TErori *>(modal)->button(dialogs::OK);
        buttonShown = ok->isVisible() && modal->rect().contains(ok->mapTo(modal, ok->rect().bottomRight()));
    });
    dialogs::Mesaj("Lung", lines.join(u'\r'), dialogs::OK, dialogs::Information);
    EXPECT_TRUE(tall.onScreen);
    EXPECT_TRUE(tall.scrolls);
    EXPECT_TRUE(tall.endReachable);
    EXPECT_TRUE(buttonShown);

    // a path without blanks is not cut at the dialog's edge
    const QString path = "/" + QStringList(4, QStringLiteral("DosarulPrimariei")).join(u'/') + "/Dispozitie.rtf";
    Shown wide;
    whenModalShown([&](QWidget *modal) {
        wide = look(modal);
        auto *label = modal->findChild<QLabel *>(QStringLiteral("textLabel"));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(path), label->width());
    });
    dialogs::Mesaj("Cale", "\rNu pot deschide documentul\r" + path, dialogs::OK, dialogs::Error);
    EXPECT_TRUE(wide.onScreen);
    EXPECT_TRUE(wide.wholeTextFits);
}

}  // namespace
