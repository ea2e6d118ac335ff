// Envelopes recorded from the converter, which must stay byte for byte what
// they were, by the name of their case (stored-envelopes.txt).
#pragma once

#include <string>
#include <string_view>

namespace oravel::test::docx {

// Converts `bytes` and expects the envelope stored under `key`; a key
// without one fails.
void expectStoredEnvelope(const std::string &key, std::string_view bytes);

} // namespace oravel::test::docx
