// Envelopes recorded from the converter, which must stay byte for byte what
// they were: named cases of the equivalence test, and the conversions of
// the other docx tests, found by their input's digest.
#pragma once

#include <string>
#include <string_view>

namespace oravel::test::docx {

// Converts `bytes` and expects the envelope stored under `key`.
void expectStoredEnvelope(const std::string& key, std::string_view bytes);

// Whether a conversion of exactly these bytes was recorded.
bool isStoredInput(std::string_view bytes);

}  // namespace oravel::test::docx
