#pragma once
// Components carry their documented names as objectName, so that code and tests find them by name.
#include <QLatin1String>

template <class W> W* Named(W* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}
