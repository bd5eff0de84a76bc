#include "core/dialogs/message_dialog.h"

#include "ui_message_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vatrix::dialogs {

namespace {

MessageAnswerer &answerer()
{
    // Created on first use, so it is ready whenever a caller first sets or reads it. Empty means
    // that real dialogs are shown.
    static MessageAnswerer current;
    return current;
}

// Display order, left to right.
constexpr MessageButton kOrder[] = {Da, Nu, Renunt, OK};

// The dialog's own size and the places of its parts; a longer text makes it grow from here.
constexpr int kWidth = 339, kHeight = 171;
constexpr int kTopBand = 49, kBottomBand = 42, kTextLeft = 9, kTextTop = 57, kTextWidth = 321, kTextHeight = 65;
constexpr int kTextGapBelow = kHeight - kBottomBand - kTextTop - kTextHeight;
// Room left on the screen for the window's frame and title bar.
constexpr int kFrameWidth = 24, kFrameHeight = 64;
// Lines longer than this read badly: a tall text widens the dialog up to here before it grows taller.
constexpr int kComfortableTextWidth = 560;

// Relative luminance as the contrast rules define it.
double luminance(const QColor &c)
{
    // Turns an 8-bit sRGB channel into linear light, which the weights below need. The result runs
    // from 0 for black to 1 for white.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

}  // namespace

// White has luminance 1, so it is chosen up to a background luminance of about 0.183. Pure red has
// 0.2126, which gives 1.05 / 0.2626, just under 4, and so gets black.
QColor readableOn(const QColor &background)
{
    // White keeps a contrast of 4.5:1 down to this luminance; below it black reads better.
    const double l = luminance(background);
    return (1.05 / (l + 0.05)) >= 4.5 ? QColor(Qt::white) : QColor(Qt::black);
}

MessageLook messageLook(int kind)
{
    switch (kind) {
    case Warning:
        return {QStringLiteral("Atentie !"), QColor(0xB7, 0xB1, 0x8A), QColor(0x38, 0x36, 0x23), false, Warning};
    case Information:
        return {QStringLiteral("Informatie"), QColor(0xE1, 0xDE, 0xFA), QColor(0x00, 0x00, 0xBB), false, Information};
    case Confirmation:
        return {QStringLiteral("Confirmare"), QColor(0x81, 0xA2, 0xD3), QColor(0x36, 0x5F, 0x9C), false, Confirmation};
    // Unknown kinds also get `kind` set to Error here, so prepare picks the matching picture.
    default:
        return {QStringLiteral("Eroare"), QColor(0xFF, 0xD5, 0xD5), QColor(0xFF, 0x00, 0x00), true, Error};
    }
}

QList<int> messageButtonLefts(int count)
{
    QList<int> lefts;
    if (count <= 0)
        return lefts;
    // Equal gaps before, between and after the buttons, in whole pixels. Two buttons: (342 - 146)
    // / 3 = 65, so the lefts are 65 and 203; four buttons leave gaps of 10 and start at 10, 93,
    // 176 and 259.
    const int gap = (342 - 73 * count) / (count + 1);
    for (int i = 1; i <= count; ++i)
        lefts.append(i * (gap + 73) - 73);
    return lefts;
}

int messageResult(MessageButton button)
{
    switch (button) {
    case Da:
        return ResultYes;
    case Nu:
        return ResultNo;
    case OK:
        return ResultOK;
    case Renunt:
        return ResultCancel;
    }
    return ResultCancel;
}

void setMessageAnswerer(MessageAnswerer a)
{
    answerer() = std::move(a);
}

// Saves the old answerer and installs the new one in one step. Nested objects must end in reverse
// order, or an outer one's answerer comes back after its lifetime.
ScopedMessageAnswerer::ScopedMessageAnswerer(MessageAnswerer a)
    : m_previous(std::exchange(answerer(), std::move(a)))
{
}

ScopedMessageAnswerer::~ScopedMessageAnswerer()
{
    answerer() = std::move(m_previous);
}

TErori::TErori(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TErori>())
{
    ui->setupUi(this);
    ui->textArea->viewport()->setAutoFillBackground(false);
    ui->textLabel->setAutoFillBackground(false);
    setFixedSize(kWidth, kHeight);
    for (MessageButton b : kOrder) {
        QPushButton *pushButton = button(b);
        connect(pushButton, &QPushButton::clicked, this, [this, b] { done(messageResult(b)); });
    }
}

// Defined here because unique_ptr needs the complete Ui::TErori to delete it; the header only
// declares that class.
TErori::~TErori() = default;

QPushButton *TErori::button(MessageButton which) const
{
    switch (which) {
    case Da:
        return ui->daButton;
    case Nu:
        return ui->nuButton;
    case OK:
        return ui->okButton;
    case Renunt:
        return ui->renuntButton;
    }
    return nullptr;
}

QString TErori::title() const
{
    return ui->titleLabel->text();
}

QString TErori::text() const
{
    return ui->textLabel->text();
}

QColor TErori::bandFrom() const
{
    return ui->topBand->fromColor();
}

QColor TErori::bandTo() const
{
    return ui->topBand->toColor();
}

int TErori::prepare(const QString &title, const QString &text, int buttons, int kind)
{
    const MessageLook look = messageLook(kind);
    setWindowTitle(look.caption);
    ui->titleLabel->setText(title);
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(u'\r', u'\n');
    ui->textLabel->setText(shown);
    fitToText();
    ui->topBand->setColors(look.from, look.to);
    // The title starts over the band's left end: white where that end is dark enough for it to
    // stand out, black where it is not (the error's bright red).
    ui->titleLabel->setStyleSheet(QStringLiteral("color: %1; font-family: Arial; font-size: 13px; font-weight: bold;")
                                      .arg(readableOn(look.to).name()));
    ui->bottomBand->setColors(look.from, look.to);

    QStyle::StandardPixmap picture = QStyle::SP_MessageBoxCritical;
    if (look.kind == Warning)
        picture = QStyle::SP_MessageBoxWarning;
    else if (look.kind == Information)
        picture = QStyle::SP_MessageBoxInformation;
    else if (look.kind == Confirmation)
        picture = QStyle::SP_MessageBoxQuestion;
    ui->pictureLabel->setPixmap(style()->standardIcon(picture, nullptr, this).pixmap(32, 32));

    QList<QPushButton *> visible;
    for (MessageButton b : kOrder) {
        QPushButton *pushButton = button(b);
        pushButton->setVisible(buttons & b);
        pushButton->setDefault(false);
        if (buttons & b)
            visible.append(pushButton);
    }
    // The placing rule is for the dialog's own width; a wider dialog keeps the buttons in its middle.
    const QList<int> lefts = messageButtonLefts(int(visible.size()));
    const int shift = (width() - kWidth) / 2;
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->move(lefts[i] + shift, visible[i]->y());
    if (!visible.isEmpty()) {
        visible.first()->setDefault(true);
        visible.first()->setFocus();
    }
    return int(visible.size());
}

void TErori::fitToText()
{
    QLabel *label = ui->textLabel;
    label->ensurePolished();
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1024, 768);
    const int widest = std::max(kTextWidth, available.width() - kFrameWidth - 2 * kTextLeft);
    const int tallest = std::max(kTextHeight, available.height() - kFrameHeight - kTextTop - kTextGapBelow - kBottomBand);
    const auto needed = [label](int width) { return label->heightForWidth(width); };

    // A word longer than the line (a path) widens the line rather than running out of sight.
    int textWidth = kTextWidth;
    const QFontMetrics metrics(label->font());
    for (const QString &word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(word) + 2 * label->margin() + 4);
    textWidth = std::min(textWidth, widest);
    const int comfortable = std::min(widest, kComfortableTextWidth);
    while (textWidth < comfortable && needed(textWidth) > std::max(kTextHeight, textWidth / 2))
        textWidth = std::min(textWidth + 40, comfortable);
    while (textWidth < widest && needed(textWidth) > tallest)
        textWidth = std::min(textWidth + 40, widest);

    const int textHeight = needed(textWidth);
    const bool scrolls = textHeight > tallest;
    ui->textArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int areaWidth = textWidth + (scrolls ? ui->textArea->verticalScrollBar()->sizeHint().width() : 0);
    const int areaHeight = std::clamp(textHeight, kTextHeight, tallest);

    const int w = std::max(kWidth, areaWidth + 2 * kTextLeft);
    const int h = kTextTop + areaHeight + kTextGapBelow + kBottomBand;
    setFixedSize(w, h);
    ui->topBand->setGeometry(0, 0, w, kTopBand);
    ui->titleLabel->setGeometry(ui->titleLabel->x(), 0, w - ui->titleLabel->x() - 8, kTopBand);
    ui->textArea->setGeometry(kTextLeft, kTextTop, w - 2 * kTextLeft, areaHeight);
    ui->textArea->verticalScrollBar()->setValue(0);
    ui->bottomBand->setGeometry(0, h - kBottomBand, w, kBottomBand);
}

// Escape and the close box arrive here. QDialog's own version would return 0, which is none of the
// result codes.
void TErori::reject()
{
    done(ResultCancel);
}

void TErori::keyPressEvent(QKeyEvent *event)
{
    // As in the system's dialogs, a button's underlined letter alone presses it.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        MessageButton which{};
        switch (event->key()) {
        case Qt::Key_D: which = Da; break;
        case Qt::Key_N: which = Nu; break;
        case Qt::Key_R: which = Renunt; break;
        case Qt::Key_O: which = OK; break;
        default: break;
        }
        // `which` stays 0 for other keys. The letter of a hidden button does nothing here and goes
        // on to QDialog, as do Enter and Escape.
        if (which && button(which)->isVisible()) {
            button(which)->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

int Mesaj(const QString &title, const QString &text, int buttons, int kind)
{
    // Drops unknown bits, so past the next check at least one real button is left to close the
    // dialog with.
    buttons &= Da | Nu | OK | Renunt;
    if (buttons == 0)
        return ResultCancel;
    if (answerer()) {
        const int pressed = answerer()(MessageRequest{title, text, buttons, kind});
        if (pressed == 0)
            return ResultCancel;
        // The answer must be exactly one button, and one that was offered: for Da and Nu (3), an
        // answer of OK (4) or of 3 itself stops the program.
        if (!(pressed == Da || pressed == Nu || pressed == OK || pressed == Renunt) || !(buttons & pressed))
            qFatal("Mesaj: the answerer pressed button %d, which is not among %d", pressed, buttons);
        return messageResult(MessageButton(pressed));
    }

    TErori dialog(QApplication::activeWindow());
    dialog.prepare(title, text, buttons, kind);
    // Centres on the screen of the active window, or on the primary screen when there is none.
    const QScreen *screen = dialog.parentWidget() ? dialog.parentWidget()->screen()
                                                  : QGuiApplication::primaryScreen();
    if (screen)
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    // Sounds before exec, which does not return until the dialog closes.
    if (messageLook(kind).beep)
        QApplication::beep();
    return dialog.exec();
}

}  // namespace vatrix::dialogs
