// Every window opened from the main window, rendered as the clerk sees it: each label's text must
// stand out from its background (contrast ratio of at least 4.5:1).

#include "contrast.h"
#include "running_program.h"

#include "applications/member_dialog.h"
#include "applications/numbering_dialog.h"
#include "applications/supplement_dialog.h"
#include "core/dialogs/message_dialog.h"
#include "core/dialogs/problem_balloon.h"
#include "core/password.h"

#include <QPushButton>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

// Checks the labels of `window`; returns how many were measured.
int expectReadable(QWidget *window)
{
    // The check does not stop at the first unreadable label, so one run lists them all. The count
    // is returned because a window without measured labels would otherwise pass unnoticed.
    const QList<LabelContrast> labels = labelContrasts(window);
    for (const LabelContrast &c : labels)
        EXPECT_GE(c.ratio, 4.5) << window->metaObject()->className() << ": " << c.label.toStdString() << " is "
                                << c.text.name().toStdString() << " on " << c.background.name().toStdString();
    return int(labels.size());
}

}  // namespace

TEST(Contrast, RatioOfKnownColours)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    // Yellow is full red and green: 0.2126 + 0.7152 = 0.9278, and (0.9278 + 0.05) / 0.05 is about
    // 19.56.
    EXPECT_NEAR(contrastRatio(Qt::yellow, Qt::black), 19.56, 0.05);
    EXPECT_LT(contrastRatio(Qt::yellow, QColor(0xF0, 0xF0, 0xF0)), 1.2);  // what the clerk saw
}

TEST(Contrast, EveryWindowOpenedFromTheMainWindowIsReadable)
{
    RunningProgram p;
    EXPECT_GT(expectReadable(&p.main), 0);
    p.logIn();

    QStringList seen;
    // Records the class name before measuring, so `seen` holds the windows in the order they were
    // opened, for the comparison at the end.
    auto measure = [&seen](QWidget *window) {
        seen << QString::fromLatin1(window->metaObject()->className());
        EXPECT_GT(expectReadable(window), 0) << window->metaObject()->className();
    };
    p.open("MButAdm", [&](QWidget *administration) {
        measure(administration);
        // A refusal's balloon, over the administration window.
        in<QLineEdit>(administration, "Localit")->clear();
        // Saving with the locality emptied is refused, which brings up the balloon.
        QTest::mouseClick(in<QPushButton>(administration, "MemoreazaB"), Qt::LeftButton);
        auto &balloon = dialogs::ProblemBalloon::instance();
        ASSERT_TRUE(balloon.isVisible());
        measure(&balloon);
        // The balloon is one shared instance, hidden here so that it does not stay over the
        // windows measured next.
        balloon.hide();
    });
    p.open("MBut1", measure);  // the working months
    p.open("MBut2", [&](QWidget *list) {
        measure(list);
        // Each handler is set before the click that opens its dialog. They nest: the member dialog
        // and the gas supplement open from within the editor's handler.
        whenModalShown([&](QWidget *editor) {
            measure(editor);
            whenModalShown(measure);  // the member dialog
            QTest::mouseClick(in<QPushButton>(editor, "BitBtn3"), Qt::LeftButton);
            whenModalShown(measure);  // the gas supplement
            QTest::mouseClick(in<QPushButton>(editor, "SupGB"), Qt::LeftButton);
        });
        QTest::mouseClick(in<QPushButton>(list, "BitBtn1"), Qt::LeftButton);
    });
    whenModalShown(measure);
    p.chooseFromMenu("MBut4", p.main.utilitiesMenu(), QStringLiteral("Salvare / Incarcare baza de date"));
    whenModalShown(measure);
    p.chooseFromMenu("MBut4", p.main.utilitiesMenu(), QStringLiteral("Istoricul modificarii datelor"));

    // The message dialog itself, shown by the main window (no test answerer in between).
    {
        dialogs::ScopedMessageAnswerer real{{}};
        // Without a fiscal code the main window answers this button with a message, so `measure`
        // receives the message dialog instead of the list.
        p.f.office.fiscalCode.clear();
        p.open("MBut2", measure);
    }
    // Compares order as well as content: a window that did not open, or another opened in its
    // place, fails here.
    EXPECT_EQ(seen, (QStringList{"vatrix::TForm4", "vatrix::dialogs::ProblemBalloon", "vatrix::TPerioadaF",
                                 "vatrix::TCereriF", "vatrix::TAddCerereF", "vatrix::TAddMembru",
                                 "vatrix::TSelSupliment", "vatrix::TForm21", "vatrix::TLogView",
                                 "vatrix::dialogs::TErori"}));
}

TEST(Contrast, LoginPromptAndEveryKindOfMessage)
{
    RunningProgram p;
    // With a password stored and nobody logged in, the administration button opens the prompt
    // first.
    p.f.settings->WriteSetting(QStringLiteral("INIT"), QStringLiteral("WIN"), hashPassword(QStringLiteral("SECRET")));
    int measured = 0;
    p.open("MButAdm", [&](QWidget *prompt) {
        EXPECT_STREQ(prompt->metaObject()->className(), "vatrix::TForm5");
        measured += expectReadable(prompt);
    });
    // Stays 0 if the handler did not run or found no label.
    EXPECT_GT(measured, 0);
    dialogs::ScopedMessageAnswerer real{{}};
    for (int kind : {dialogs::Warning, dialogs::Information, dialogs::Confirmation, dialogs::Error}) {
        // More than one label must be measured. The handler runs while Mesaj shows its dialog, so
        // `kind` still has this round's value.
        whenModalShown([&](QWidget *message) { EXPECT_GT(expectReadable(message), 1) << kind; });
        p.main.activateWindow();
        dialogs::Mesaj(QStringLiteral("Titlu"), QStringLiteral("\rUn text de doua\rranduri"), dialogs::OK, kind);
    }
}
