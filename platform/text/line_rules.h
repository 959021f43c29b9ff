// The line-break rules of Japanese and Chinese text: a closing mark (。、）」
// and the like, small kana, the iteration marks) never starts a line and an
// opening bracket never ends one. They apply only where a line would break
// between two wide characters, the one place such text breaks without a
// blank; every other break is the wrap's own.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

enum class LineRule { none, noLineStart, noLineEnd };

// The rule of one code point (from one table of both sets).
LineRule LineRuleOf(char32_t c);

// Whether a UTF-8 line may break at text[at], a place between two
// characters: neither the character after it (underscores passed over) may
// not start a line, nor the one before it end one.
bool LineRulesAllowBreak(std::string_view text, std::size_t at);

} // namespace platform
