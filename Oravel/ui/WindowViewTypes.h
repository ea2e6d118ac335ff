#pragma once

namespace oravel {

// The C++ types of the main window, onboarding and About views, under `uri`.
void registerWindowViewTypes(const char *uri);

} // namespace oravel
