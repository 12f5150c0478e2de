/*
 * Defines the enumerations of the models and converts them to and from their wire texts. Each
 * enumeration has a table in EnumNames, and the enumerator's number is its index there, so one set
 * of templates serves them all. Writing indexes the table, reading searches it, and text that is
 * not in it gives no value.
 */
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

// The order of enumerators is part of the mapping: reordering any of these without its raw array
// would silently change the wire texts.
enum class AgentRole { Admin, Agent };
enum class NotifyMode { All, Mine, Mentions };
enum class ConversationStatus { Open, Closed };
enum class MessageSender { Visitor, Agent, System, Note };
enum class MessageVia { Chat, Email };
enum class AttachmentKind { Image, File };

// Wire texts in declaration order.
template <class E> struct EnumNames;

template <> struct EnumNames<AgentRole> {
    static constexpr std::string_view type = "AgentRole";
    static constexpr std::array<std::string_view, 2> raw{"admin", "agent"};
};
template <> struct EnumNames<NotifyMode> {
    static constexpr std::string_view type = "NotifyMode";
    // The size must grow with the enumeration, or the new enumerator would index past the end.
    static constexpr std::array<std::string_view, 3> raw{"all", "mine", "mentions"};
};
template <> struct EnumNames<ConversationStatus> {
    static constexpr std::string_view type = "ConversationStatus";
    static constexpr std::array<std::string_view, 2> raw{"open", "closed"};
};
template <> struct EnumNames<MessageSender> {
    static constexpr std::string_view type = "MessageSender";
    static constexpr std::array<std::string_view, 4> raw{"visitor", "agent", "system", "note"};
};
template <> struct EnumNames<MessageVia> {
    static constexpr std::string_view type = "MessageVia";
    static constexpr std::array<std::string_view, 2> raw{"chat", "email"};
};
template <> struct EnumNames<AttachmentKind> {
    static constexpr std::string_view type = "AttachmentKind";
    static constexpr std::array<std::string_view, 2> raw{"image", "file"};
};

// Holds only for enumerations with an EnumNames specialisation, because the general template is
// declared without a body. The model hashing also uses this to choose its overload.
template <class E>
concept ModelEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::raw;
};

// Kept by hand, so a new mode has to be added here as well.
inline constexpr std::array<NotifyMode, 3> notifyModeAllCases{NotifyMode::All, NotifyMode::Mine,
                                                              NotifyMode::Mentions};

template <ModelEnum E> constexpr std::string_view rawValueUtf8(E value)
{
    // NotifyMode::Mine is 1 and gives raw[1], "mine". The index is not checked, so value must be a
    // declared enumerator. The view points at static text and stays valid.
    return EnumNames<E>::raw[static_cast<std::size_t>(value)];
}

template <ModelEnum E> QString rawValue(E value)
{
    const std::string_view raw = rawValueUtf8(value);
    // Latin-1 suffices because the wire texts are plain ASCII.
    return QLatin1StringView(raw.data(), qsizetype(raw.size()));
}

// Exact match only: letter case and every character count.
template <ModelEnum E> constexpr std::optional<E> fromRawValueUtf8(std::string_view text)
{
    // For "closed", index 0 holds "open" and does not match, index 1 does, and 1 cast back is
    // ConversationStatus::Closed. "Closed" matches neither and gives nothing.
    for (std::size_t i = 0; i < EnumNames<E>::raw.size(); ++i) {
        if (EnumNames<E>::raw[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <ModelEnum E> std::optional<E> fromRawValue(QStringView text)
{
    // Same search for UTF-16 text, compared in place without first converting it to UTF-8.
    for (std::size_t i = 0; i < EnumNames<E>::raw.size(); ++i) {
        const std::string_view raw = EnumNames<E>::raw[i];
        if (text == QLatin1StringView(raw.data(), qsizetype(raw.size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}
