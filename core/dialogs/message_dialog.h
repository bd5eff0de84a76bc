#pragma once
// The program's one message dialog (TErori) and Mesaj, through which every failure and question
// reaches the user: a title, a text ("\r" starts a new line), a set of the buttons Da, Nu,
// Renunt, OK and a kind that chooses caption, picture and colours.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPushButton;

namespace Ui {
class TErori;
}

namespace vatrix::dialogs {

/// Buttons, as bits of the set given to Mesaj.
enum MessageButton : int { Da = 1, Nu = 2, OK = 4, Renunt = 8 };

/// What Mesaj returns: the usual modal result codes.
enum MessageResult : int { ResultOK = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

/// Kinds; every value other than 0, 2 and 3 shows an error.
enum MessageKind : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

/// Caption, colours and sound of a kind.
struct MessageLook {
    QString caption;   ///< "Atentie !", "Eroare", "Informatie", "Confirmare"
    QColor from, to;   ///< band gradient, `from` at the right edge
    bool beep = false;
    MessageKind kind = Error;
};
MessageLook messageLook(int kind);
/// White, or black where white would not stand out from `background` (contrast below 4.5:1).
QColor readableOn(const QColor &background);

/// Left positions of k visible buttons (72 x 25) spread over the bottom band: one in the middle,
/// more spread evenly.
QList<int> messageButtonLefts(int count);

/// The result code of one button.
int messageResult(MessageButton button);

/// What the dialog was asked to show; given to the answerer.
struct MessageRequest {
    QString title;
    QString text;
    int buttons = 0;
    int kind = 0;
};

/// Stands in for the user: gets the request, returns the button pressed, or 0 for Escape / the
/// close box. Tests and automated UI runs set it so that no dialog blocks them.
using MessageAnswerer = std::function<int(const MessageRequest &)>;
void setMessageAnswerer(MessageAnswerer answerer);

/// Sets an answerer for the lifetime of the object and restores the previous one after.
class ScopedMessageAnswerer
{
public:
    explicit ScopedMessageAnswerer(MessageAnswerer answerer);
    ~ScopedMessageAnswerer();
    ScopedMessageAnswerer(const ScopedMessageAnswerer &) = delete;
    ScopedMessageAnswerer &operator=(const ScopedMessageAnswerer &) = delete;

private:
    MessageAnswerer m_previous;
};

/// Shows the message modally and returns the code of the button pressed; Escape and the close
/// box give 2 (ResultCancel), which callers treat as "no". An empty button set shows nothing and
/// returns 2.
int Mesaj(const QString &title, const QString &text, int buttons, int kind);

/// The dialog window behind Mesaj.
class TErori : public QDialog
{
    Q_OBJECT

public:
    explicit TErori(QWidget *parent = nullptr);
    ~TErori() override;

    /// Fills title, text, look and buttons; returns how many buttons show. The dialog keeps its own
    /// size for a short text and grows with a longer one (wider, then taller, up to the screen's
    /// free area), scrolling the text only beyond that.
    int prepare(const QString &title, const QString &text, int buttons, int kind);

    QPushButton *button(MessageButton which) const;
    QString title() const;
    QString text() const;
    /// The colours both bands are painted with.
    QColor bandFrom() const;
    QColor bandTo() const;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitToText();

    std::unique_ptr<Ui::TErori> ui;
};

}  // namespace vatrix::dialogs
