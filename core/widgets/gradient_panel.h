#pragma once
// A panel painted with a horizontal gradient between two colours, with an optional bold
// caption: the coloured bands at the top of the program's windows and dialogs.

#include <QColor>
#include <QWidget>

namespace vatrix {

class GradientPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit GradientPanel(QWidget *parent = nullptr);

    QColor startColor() const { return start_; }
    QColor endColor() const { return end_; }
    QString caption() const { return caption_; }
    void setStartColor(const QColor &c);
    void setEndColor(const QColor &c);
    void setCaption(const QString &text);
    void setColors(const QColor &start, const QColor &end);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor start_{0xE1, 0xDE, 0xFA};
    QColor end_{0x00, 0x00, 0xBB};
    QString caption_;
};

}  // namespace vatrix
