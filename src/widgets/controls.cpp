/*
 * Builds the window's own controls on Qt widgets: shapes, clickable labels, a radio group, a list
 * painted through callbacks and a spin box that can show a number outside its limits, with colour
 * and window helpers. The list's model holds only a row count and a tooltip source; its delegate
 * calls the owner's callback for each row it paints, then tints the result. Those callbacks run
 * while the list lives, so what they capture must live as long. The spin box keeps out-of-range
 * text aside until typing, stepping, a new valid number or loss of focus ends it.
 */
#include "widgets/controls.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

QColor winColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of winColor, with alpha dropped: red 255, green 128, blue 0 gives 255 + 32768 =
// 33023.
int winColorValue(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QFont designFont(const QString& family, int pixelHeight, bool bold, bool italic)
{
    QFont f(family);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// ---- Shape

Shape::Shape(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    // Clicks pass through to whatever lies beneath the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setBrushColor(const QColor& c)
{
    m_brush = c;
    update();
}

void Shape::setPenColor(const QColor& c)
{
    m_pen = c;
    update();
}

void Shape::setPenWidth(int w)
{
    m_penWidth = w;
    update();
}

void Shape::setFilled(bool on)
{
    m_filled = on;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Width 0 needs NoPen: a QPen of width 0 still draws a one-pixel line.
    if (m_penWidth > 0)
        p.setPen(QPen(m_pen, m_penWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(m_filled ? QBrush(m_brush) : QBrush(Qt::NoBrush));
    // A pen straddles the outline it follows, so the outline moves in by half the width: a pen of
    // 4 insets by 2 and stays inside the widget.
    const int inset = m_penWidth / 2;
    const QRect r = rect().adjusted(inset, inset, -inset, -inset);
    switch (m_kind) {
    case Kind::Rectangle:
        p.drawRect(r);
        break;
    case Kind::RoundRect:
        p.drawRoundedRect(r, 8, 8);
        break;
    case Kind::Circle:
        p.drawEllipse(r);
        break;
    }
}

// ---- ClickLabel

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the label that was pressed, so dragging off before letting go
    // cancels the click. The signal comes before the base handler: a slot must not delete the
    // label directly, though deleteLater will do.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click also brings its two releases, so clicked() normally fires before and after
    // this signal.
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

// ---- RadioGroup

RadioGroup::RadioGroup(const QStringList& items, QWidget* parent)
    : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The button's id is its position, which lets checkedId() serve as the item index, -1 when
        // none is checked.
        m_group->addButton(b, i);
        layout->addWidget(b);
    }
    // idClicked does not fire for setChecked(), which is why setItemIndex emits clicked() itself.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { emit clicked(); });
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index == itemIndex())
        return;
    // An index without a button, -1 included, leaves the current choice and emits nothing.
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
        emit clicked();
    }
}

QString RadioGroup::itemText(int index) const
{
    QAbstractButton* b = m_group->button(index);
    return b ? b->text() : QString();
}

// ---- ControlList

class ControlList::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int count = 0;
    std::function<QString(int)> toolTip;
    // A flat list: rows exist only under the invalid root index.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::ToolTipRole || !toolTip || !index.isValid())
            return {};
        const QString text = toolTip(index.row());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    void reset(int n)
    {
        // A reset makes the view forget its current row and selection; setItemCount reads the
        // selection beforehand for that reason.
        beginResetModel();
        count = n;
        endResetModel();
    }
};

// Paints each row in three layers: the base colour, the owner's drawing, then the highlight tint.
// Painter changes made by the owner are undone before the tint, so a clip or translation left
// behind cannot displace it.
class ControlListDelegate : public QStyledItemDelegate {
public:
    explicit ControlListDelegate(ControlList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const bool selected = opt.state & QStyle::State_Selected;
        p->save();
        p->fillRect(opt.rect, m_list->palette().base());
        if (m_list->m_beforeDraw)
            m_list->m_beforeDraw(index.row(), p, opt.rect, selected);
        p->restore();
        // The tint goes over the row; the row's own label colours stay as they are.
        int alpha = 0;
        // Selection outranks hover. With focus the tint is 150 whatever setSelectedOpacity was
        // given; that value applies to the unfocused list.
        if (selected)
            alpha = m_list->hasFocus() ? 150 : m_list->m_selectedAlpha;
        else if (opt.state & QStyle::State_MouseOver)
            alpha = 80;
        if (alpha > 0) {
            QColor tint = m_list->palette().color(QPalette::Highlight);
            tint.setAlpha(alpha);
            p->fillRect(opt.rect, tint);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {m_list->viewport()->width(), m_list->m_itemHeight};
    }

private:
    ControlList* m_list;
};

ControlList::ControlList(QWidget* parent) : QListView(parent), m_model(new Model(this))
{
    setModel(m_model);
    setItemDelegate(new ControlListDelegate(this));
    // The view may measure one row and use its size for all, so every row must have the same
    // height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ControlList::setItemCount(int count)
{
    // Rows whose contents changed while their number did not are not repainted by this call.
    if (count == m_count)
        return;
    const int selected = itemIndex();
    m_count = count;
    m_model->reset(count);
    // With row 7 selected, going from 10 rows to 5 selects min(7, 4) = 4.
    if (count > 0 && selected >= 0)
        setItemIndex(std::min(selected, count - 1));
}

void ControlList::setItemToolTip(std::function<QString(int)> fn)
{
    m_model->toolTip = std::move(fn);
}

void ControlList::setItemHeight(int h)
{
    if (h == m_itemHeight)
        return;
    m_itemHeight = h;
    // Sizes are cached by the view: make it ask again.
    doItemsLayout();
}

int ControlList::itemIndex() const
{
    const QModelIndex i = currentIndex();
    // A row can be current without being selected; only one that is both counts.
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void ControlList::setItemIndex(int index)
{
    if (index < 0 || index >= m_count) {
        // Both are cleared, since clearing the selection alone would leave a current row for the
        // keyboard to start from.
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    // In single-selection mode, making a row current also selects it.
    setCurrentIndex(m_model->index(index));
}

void ControlList::paintEvent(QPaintEvent* e)
{
    QListView::paintEvent(e);
    // Follows every paint event, including a partial one that drew only some of the rows.
    if (m_afterDraw)
        m_afterDraw();
}

void ControlList::mouseReleaseEvent(QMouseEvent* e)
{
    QListView::mouseReleaseEvent(e);
    // Only the release position is tested: blank space below the last row gives no click, while a
    // press on one row released over another does.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid())
        emit itemClicked();
}

void ControlList::keyReleaseEvent(QKeyEvent* e)
{
    QListView::keyReleaseEvent(e);
    // A held key repeats its presses but is released once, as the operator sees it.
    if (!e->isAutoRepeat())
        emit keyReleased(e->key());
}

void setTextColor(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    // Widgets take their text colour from different roles, so all three are set; textColor reads
    // back WindowText.
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

QColor textColor(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

void setBackgroundColor(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    // Without auto-fill a plain child widget would not paint its Window colour.
    w->setAutoFillBackground(true);
}

QColor backgroundColor(const QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

void showLabelsAsPlainText(QWidget* root)
{
    // Reaches labels at any depth, but only those that exist now; labels added later need another
    // call.
    for (QLabel* l : root->findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
}

void setStayOnTop(QWidget* window, bool on)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window flag hides the window, so its visibility is read first and restored
    // afterwards.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        window->show();
}

SpinEdit::SpinEdit(int minimum, int maximum, int value, QWidget* parent) : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setValue(value);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // textEdited reports typing only, so the setText calls in this class do not drop the held
    // text.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_held.clear(); });
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n >= minimum() && n <= maximum()) {
        m_held.clear();
        setValue(n);
    } else {
        // With limits 1 to 99, "500" is shown and held while value() keeps its former number.
        m_held = text;
    }
    // Written last because setValue formats the text itself: "007" would otherwise show as "7".
    lineEdit()->setText(text);
}

void SpinEdit::fixup(QString& input) const
{
    bool ok = false;
    // Parsed as 64 bits so that a number too large for int still reaches the nearest limit: with
    // limits 1 to 99, 5000000000 becomes 99.
    const qlonglong n = input.trimmed().toLongLong(&ok);
    if (ok)
        input = QString::number(std::clamp<qlonglong>(n, minimum(), maximum()));
    else
        QSpinBox::fixup(input);
}

void SpinEdit::stepBy(int steps)
{
    // The base class steps from value(), not from the text, so held text becomes the value first:
    // with limits 1 to 99, a held "500" turns into 99 and one step down gives 98. Held text that
    // is no number leaves the value alone.
    if (!m_held.isEmpty()) {
        QString within = m_held;
        fixup(within);
        m_held.clear();
        bool ok = false;
        const int n = within.toInt(&ok);
        if (ok)
            setValue(n);
    }
    QSpinBox::stepBy(steps);
}

void SpinEdit::showEvent(QShowEvent* e)
{
    // Showing writes the value back into the text: a number beyond the limits would be lost.
    QSpinBox::showEvent(e);
    if (!m_held.isEmpty())
        lineEdit()->setText(m_held);
}

void SpinEdit::focusOutEvent(QFocusEvent* e)
{
    QSpinBox::focusOutEvent(e);
    // Dropped once the field is left, or the next showing would bring the old text back.
    m_held.clear();
}

QValidator::State SpinEdit::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    // The base class calls a number above the maximum invalid, which would block the keystroke;
    // Intermediate lets it be typed and leaves the correction to fixup.
    if (state != QValidator::Invalid)
        return state;
    // Digits beyond the limits may be typed; leaving the field brings them back within.
    for (const QChar c : input)
        if (!c.isDigit())
            return QValidator::Invalid;
    return QValidator::Intermediate;
}
