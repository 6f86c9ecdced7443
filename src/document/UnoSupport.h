#pragma once

// Small bridges between Qt and the office's C++ API, used only inside src/document.
#include "base/Error.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/util/XCloseable.hpp>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include <QString>
#include <QUrl>

#include <initializer_list>
#include <utility>

namespace cf::uno {

namespace css = ::com::sun::star;
using ::rtl::OUString;

inline OUString ou(const QString &s)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}

inline QString qs(const OUString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}

inline OUString fileUrl(const QString &path)
{
    return ou(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

inline css::beans::PropertyValue prop(const char *name, const css::uno::Any &value)
{
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

inline css::uno::Sequence<css::beans::PropertyValue>
props(std::initializer_list<css::beans::PropertyValue> list)
{
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
    sal_Int32 i = 0;
    for (const auto &p : list)
        seq.getArray()[i++] = p;
    return seq;
}

template<typename T>
inline T getProp(const css::uno::Reference<css::beans::XPropertySet> &set, const char *name)
{
    T value {};
    set->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    return value;
}

template<typename T>
inline void setProp(const css::uno::Reference<css::beans::XPropertySet> &set, const char *name, const T &value)
{
    set->setPropertyValue(OUString::createFromAscii(name), css::uno::Any(value));
}

inline css::uno::Reference<css::beans::XPropertySet> propsOf(const css::uno::Reference<css::uno::XInterface> &x)
{
    return css::uno::Reference<css::beans::XPropertySet>(x, css::uno::UNO_QUERY_THROW);
}

// The public headers have no implicit upcast between references.
template<typename T>
inline css::uno::Reference<css::text::XTextRange> asRange(const css::uno::Reference<T> &r)
{
    return css::uno::Reference<css::text::XTextRange>(r.get());
}

// A document loaded in the office, closed however the caller ends.
struct LoadedDocument
{
    css::uno::Reference<css::lang::XComponent> doc;
    LoadedDocument() = default;
    LoadedDocument(const LoadedDocument &) = delete;
    LoadedDocument &operator=(const LoadedDocument &) = delete;
    ~LoadedDocument()
    {
        try {
            if (doc.is())
                css::uno::Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
    }
};

} // namespace cf::uno
