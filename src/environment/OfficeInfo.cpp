// The office's own product name and version, from its configuration.
#include "environment/Environment.h"

#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

Environment::Office Environment::office(OfficeProcess *office)
{
    Office result;
    if (!office)
        return result;
    if (!office->isReady() && !office->waitUntilReady(60000))
        return result;
    try {
        OfficeProcess::CallGuard guard(office);
        Reference<css::lang::XMultiServiceFactory> provider =
            css::configuration::theDefaultProvider::get(office->context());
        Sequence<Any> args(1);
        args.getArray()[0] <<= css::beans::NamedValue(OUString("nodepath"), Any(OUString("/org.openoffice.Setup/Product")));
        Reference<css::container::XNameAccess> product(
            provider->createInstanceWithArguments(OUString("com.sun.star.configuration.ConfigurationAccess"), args),
            UNO_QUERY_THROW);
        OUString name, version;
        product->getByName(OUString("ooName")) >>= name;
        product->getByName(OUString("ooSetupVersion")) >>= version;
        if (!name.isEmpty())
            result.name = qs(name);
        result.version = qs(version);
    } catch (const css::uno::Exception &) {
        result.version.clear();
    }
    return result;
}

} // namespace cf
