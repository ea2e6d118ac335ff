// Loads arbitrary bytes as the settings file; reading any key must not crash,
// and a value set afterwards reads back.
#include "FuzzInputFile.h"
#include "platform/settings/SettingsStore.h"

#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

// Every unreadable input is logged; that would drown the fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(u"app.oravel.mac.*=false"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    oravel::SettingsStore store(oravel::fuzz::writeInputFile(data, size, u"settings.json"_s));
    for (const QString &key : { u"a"_s, u"speed"_s, u""_s }) {
        (void)store.string(key);
        (void)store.boolean(key);
        (void)store.integer(key);
        (void)store.number(key);
        (void)store.data(key);
    }
    store.setString(u"a"_s, u"x"_s);
    if (store.string(u"a"_s) != u"x"_s || store.integer(u"a"_s))
        std::abort();
    return 0;
}
