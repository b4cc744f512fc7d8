/*
 * Attaches behaviour to Qt widgets through event filters and a validator, without subclassing the
 * widgets. A hook object is made a child of its widget, installs itself as that widget's event
 * filter and hands every event to a callback without consuming it; the focus-exit, double-click
 * and key-press helpers each build one. A validator strips control characters from a line edit's
 * text, and a filter on each radio button redirects Tab and Shift+Tab into and out of
 * auto-exclusive groups. Displayed-text tracking keeps a dynamic property on a line edit, set by
 * its textChanged and textEdited signals and read back by ShowsDisplayedText.
 */
#include "app/EventHooks.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <QValidator>
#include <QWidget>

namespace {

// As a QObject child of the widget, the hook is destroyed with the widget, so no caller has to
// remove the filter.
class EventHook final : public QObject {
public:
    using Filter = std::function<void(QEvent*)>;
    EventHook(QWidget* widget, Filter filter) : QObject(widget), filter_(std::move(filter)) {
        widget->installEventFilter(this);
    }

protected:
    // Every event of every type reaches filter_; each callback checks the type it wants and
    // ignores the rest.
    bool eventFilter(QObject*, QEvent* event) override {
        filter_(event);
        return false;  // never consumed: the widget handles the event as usual
    }

private:
    Filter filter_;
};

// Accepts every text after dropping its control characters; QLineEdit takes the cleaned text
// for typed, pasted and programmatically set input alike.
class SingleLineValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Never rejects input, only rewrites it. Example: "5\n0" with the cursor at 3 becomes "50",
    // and the cursor becomes the cleaned length of "5\n0", which is 2. Clean text leaves the input
    // and cursor untouched.
    State validate(QString& input, int& position) const override {
        const QString cleaned = WithoutControlCharacters(input);
        if (cleaned.size() != input.size()) {
            position = static_cast<int>(WithoutControlCharacters(input.left(position)).size());
            input = cleaned;
        }
        return Acceptable;
    }
};

// Two buttons count as one group only when both are auto-exclusive radio buttons under the same
// parent widget; any other widget gives false.
bool InSameGroup(const QWidget* a, const QWidget* b) {
    const auto* radioA = qobject_cast<const QRadioButton*>(a);
    const auto* radioB = qobject_cast<const QRadioButton*>(b);
    return radioA != nullptr && radioB != nullptr && radioA->autoExclusive() && radioB->autoExclusive() &&
           radioA->parentWidget() == radioB->parentWidget();
}

// The checked button of the radio group that widget belongs to, or widget itself.
QWidget* CheckedOfGroup(QWidget* widget) {
    auto* radio = qobject_cast<QRadioButton*>(widget);
    // Only direct children of the parent are searched, which matches InSameGroup. With no enabled,
    // checked, auto-exclusive sibling (nothing checked, or the checked one disabled), the widget
    // itself is returned.
    if (radio == nullptr || radio->isChecked() || !radio->autoExclusive()) return widget;
    for (QRadioButton* sibling : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (sibling->isChecked() && sibling->autoExclusive() && sibling->isEnabled()) return sibling;
    return widget;
}

// A widget takes Tab focus when it is in the same top-level window, enabled, visible within that
// window, has no focus proxy and has TabFocus in its focus policy.
bool TakesTabFocus(const QWidget* w, const QWidget* window) {
    return w->window() == window && w->isEnabled() && w->isVisibleTo(window) && w->focusProxy() == nullptr &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Tab into a radio group lands on its checked button; Tab out of it goes past the whole group.
class RadioGroupFocus final : public QObject {
public:
    explicit RadioGroupFocus(QRadioButton* radio) : QObject(radio), radio_(radio) { radio->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Focus arriving by Tab or Shift+Tab on an unchecked button passes on to the group's
        // checked button; focus from a click or other reasons stays put. false lets the FocusIn
        // event through either way.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            QWidget* checked = CheckedOfGroup(radio_);
            if (checked != radio_ && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                checked->setFocus(reason);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab combined with Ctrl or Alt is left to the widget and Qt.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift; both count as backward.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (!forward && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Tab) return false;
        const QWidget* window = radio_->window();
        // Walks the circular focus chain in the direction of travel, skipping controls that can't
        // take Tab focus and this button's own group. The first other control gets focus, or its
        // group's checked button if it is a radio. true consumes the key so Qt does not move focus
        // again. If the walk comes back to this button, Qt handles the key.
        for (QWidget* w = forward ? radio_->nextInFocusChain() : radio_->previousInFocusChain(); w != radio_;
             w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (!TakesTabFocus(w, window) || InSameGroup(w, radio_)) continue;
            CheckedOfGroup(w)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

private:
    QRadioButton* radio_;
};

// The dynamic property of an edit box that marks its text as a display of a stored value.
constexpr const char* DisplayedTextProperty = "kd4410DisplayedText";

// Counts control characters (which include tab, CR and LF) and the Unicode line and paragraph
// separators.
bool IsControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

}  // namespace

// Reserves the input's length, an upper bound, and copies every character that is not a control
// character.
QString WithoutControlCharacters(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (QChar c : text)
        if (!IsControl(c)) cleaned.append(c);
    return cleaned;
}

// The validator is parented to the box, so the box owns it.
void KeepSingleLine(QLineEdit* box) { box->setValidator(new SingleLineValidator(box)); }

// Adds one filter to each radio button under root, at any depth, that exists now; buttons added
// later get none.
void EnterRadioGroupsAtChecked(QWidget* root) {
    for (QRadioButton* radio : root->findChildren<QRadioButton*>()) new RadioGroupFocus(radio);
}

// textChanged fires for program-set and typed text alike. The property is true only while the box
// is unmodified and isDisplay accepts the text. textEdited, which fires only for user edits,
// clears it whatever textChanged decided.
void TrackDisplayedText(QLineEdit* box, std::function<bool(const QString&)> isDisplay) {
    QObject::connect(box, &QLineEdit::textChanged, box, [box, isDisplay = std::move(isDisplay)](const QString& text) {
        box->setProperty(DisplayedTextProperty, !box->isModified() && isDisplay(text));
    });
    QObject::connect(box, &QLineEdit::textEdited, box, [box] { box->setProperty(DisplayedTextProperty, false); });
}

// The isModified check ends the display as soon as the user edits, even if the property was not
// yet cleared.
bool ShowsDisplayedText(const QLineEdit* box) {
    return !box->isModified() && box->property(DisplayedTextProperty).toBool();
}

// Focus lost to window activation, a popup or the menu bar is skipped; every other reason,
// including programmatic moves, runs work.
void OnFocusExit(QWidget* widget, std::function<void()> work) {
    new EventHook(widget, [work = std::move(work)](QEvent* event) {
        if (event->type() != QEvent::FocusOut) return;
        switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
            case Qt::MenuBarFocusReason:
                return;
            default:
                work();
        }
    });
}

void OnDoubleClick(QWidget* widget, std::function<void()> work) {
    new EventHook(widget, [work = std::move(work)](QEvent* event) {
        if (event->type() == QEvent::MouseButtonDblClick) work();
    });
}

// Return and keypad Enter both pass '\r'. Other keys pass the first UTF-16 unit of their text.
// Keys with no text, such as arrows or modifiers, call nothing.
void OnKeyPress(QWidget* widget, std::function<void(char16_t)> work) {
    new EventHook(widget, [work = std::move(work)](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            work(u'\r');
        } else if (!key->text().isEmpty()) {
            work(key->text().front().unicode());
        }
    });
}
