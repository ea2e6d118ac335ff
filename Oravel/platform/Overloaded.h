#pragma once

namespace oravel {

// One visitor from several lambdas, for std::visit over a variant's cases.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// clang 16 deduces no aggregate's arguments by itself.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace oravel
