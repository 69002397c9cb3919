#pragma once

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;

// Windows colour values: a decimal number whose bytes read red, green, blue from low to high.
QColor winColor(int value);
int winColorValue(const QColor& c);

// Label with a font given in pixel heights, as the window's design gives them.
QFont designFont(const QString& family, int pixelHeight, bool bold = false, bool italic = false);

// A filled shape: rectangle, rounded rectangle or circle, with an optional outline.
class Shape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, RoundRect, Circle };
    explicit Shape(Kind kind, QWidget* parent = nullptr);
    void setBrushColor(const QColor& c);
    QColor brushColor() const { return m_brush; }
    void setPenColor(const QColor& c);
    QColor penColor() const { return m_pen; }
    void setPenWidth(int w);
    void setFilled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::transparent;
    int m_penWidth = 0;
    bool m_filled = true;
};

// A label that reports clicks and double clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A group of radio buttons with an item index; clicked() also fires when the index is changed by
// code, as the toolkit's radio group does.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QString itemText(int index) const;
signals:
    void clicked();

private:
    QButtonGroup* m_group;
};

// A virtual list painted row by row through one shared row template: the owner fills the
// template before each row is painted (beforeDrawItem) and is told when all rows are painted.
class ControlList : public QListView {
    Q_OBJECT
public:
    using DrawItem = std::function<void(int index, QPainter* painter, const QRect& rect, bool selected)>;

    explicit ControlList(QWidget* parent = nullptr);
    int itemCount() const { return m_count; }
    // A count of 0 clears the selection; a new count keeps the selected row, lowered to the last
    // row when beyond it; the same count changes nothing.
    void setItemCount(int count);
    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int h);
    int itemIndex() const;
    void setItemIndex(int index);
    // Opacity (0-255) of the highlight tint on the selected row.
    void setSelectedOpacity(int alpha) { m_selectedAlpha = alpha; }
    int selectedOpacity() const { return m_selectedAlpha; }

    void setBeforeDrawItem(DrawItem fn) { m_beforeDraw = std::move(fn); }
    void setAfterDrawItems(std::function<void()> fn) { m_afterDraw = std::move(fn); }
    // The tooltip of a row (an empty text: none).
    void setItemToolTip(std::function<QString(int index)> fn);

signals:
    void itemClicked();
    void keyReleased(int key);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    friend class ControlListDelegate;
    class Model;
    Model* m_model;
    int m_count = 0;
    int m_itemHeight = 42;
    int m_selectedAlpha = 120;
    DrawItem m_beforeDraw;
    std::function<void()> m_afterDraw;
};

// Font colour of a label (its palette's window text).
void setTextColor(QWidget* w, const QColor& c);
QColor textColor(const QWidget* w);
void setBackgroundColor(QWidget* w, const QColor& c);
QColor backgroundColor(const QWidget* w);

// Every label under `root` shows its text as it is: a text from the hub (a name, an address, an
// error) must never be taken for markup.
void showLabelsAsPlainText(QWidget* root);

// Makes a window stay on top of others, or not; a no-op when it already is as asked. A visible
// window stays visible.
void setStayOnTop(QWidget* window, bool on);

// A spin edit whose text may hold a number beyond its limits until the operator uses the arrows
// or leaves the field, as the toolkit's spin edit does; then it goes to the nearest limit.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    SpinEdit(int minimum, int maximum, int value, QWidget* parent = nullptr);
    QString text() const;
    // A number within the limits becomes the value; any other text shows as it is, also when the
    // field is shown later, until the operator changes it.
    void setText(const QString& text);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    void showEvent(QShowEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_held; // set beyond the limits and not changed since
};
