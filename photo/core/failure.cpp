/*
 * Fills the gaps in a failure's words and raises the result, with the shared unreadable text
 * standing in when a library gave no words.
 */
#include "core/failure.h"

#include "core/photo_types.h"

namespace velmora::photo {

std::string Text(FailureText failure, std::initializer_list<std::string_view> values)
{
    std::string text;
    const std::string_view words(failure.words);
    const auto *value = values.begin();
    for (std::size_t at = 0; at < words.size(); ++at) {
        // Once the values run out, a further "{}" is copied as it stands; surplus values are
        // ignored.
        if (words.compare(at, 2, "{}") == 0 && value != values.end()) {
            text += *value++;
            ++at;
        } else {
            text += words[at];
        }
    }
    return text;
}

void Fail(FailureText failure, std::initializer_list<std::string_view> values)
{
    throw EInvalidGraphic(Text(failure, values));
}

void FailWith(const std::string &libraryWords)
{
    throw EInvalidGraphic(libraryWords.empty() ? Text(kUnreadable) : libraryWords);
}

} // namespace velmora::photo
