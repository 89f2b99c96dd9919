#include "controls/shortcut_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool IsTextField(QObject* widget) {
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

} // namespace

ShortcutGuard::ShortcutGuard(QObject* parent, QList<int> textKeys)
    : QObject(parent), textKeys_(std::move(textKeys)) {
    QCoreApplication::instance()->installEventFilter(this);
}

void ShortcutGuard::keep(QWidget* widget, QList<int> keys) {
    kept_.insert(widget, std::move(keys));
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { kept_.remove(gone); });
}

// Accepting the override tells Qt that the focus widget wants the key as an ordinary key press.
bool ShortcutGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto kept = kept_.constFind(watched);
    if ((kept != kept_.constEnd() && kept->contains(key->key())) ||
        (IsTextField(watched) && textKeys_.contains(key->key()))) {
        key->accept();
        return true;
    }
    return false;
}
