// The argument parser: reads arguments against a CommandDefinition.
//
// Options come first: "--name", "--name=value", "-x", "-xVALUE", "-x VALUE"
// and groups of short flags ("-rV"). The first argument that is not an
// option (or an option's value) starts the trailing positional list, which
// takes every later argument unchanged. An argument that looks like an option
// but names none starts that list too instead of being an error. An option's
// value given as the next argument may not itself begin with a dash, so that
// "-o -r" reports the missing value rather than writing to a file named "-r";
// the attached forms (--output=-x.c, -o-x.c) take any text.
#include <charconv>
#include <sstream>

#include "driver/cli.h"

namespace vyr::driver {
namespace {

// The values collected so far, one slot per option of the definition.
struct Collected {
    std::vector<std::optional<std::string>> values;
    std::vector<std::string> positional;
};

// How the walk over the arguments ended, when not by running out of them.
struct Stop {
    CommandLineStatus status = CommandLineStatus::Parsed;
    std::string text;
};

std::string option_display(const OptionDefinition& option) {
    std::string text = "--" + std::string(option.name);
    if (option.value != OptionValue::Flag) text += " <" + std::string(option.value_name) + ">";
    return text;
}

std::string usage_line(const CommandDefinition& command) {
    return "Usage: " + std::string(command.name) + " [OPTIONS]\n";
}

Stop error_stop(const CommandDefinition& command, const std::string& message) {
    std::string text = "error: " + message + "\n\n" + usage_line(command) +
                       "\nFor more information, try '--help'.\n";
    return {CommandLineStatus::Error, text};
}

std::string help_text(const CommandDefinition& command) {
    std::ostringstream out;
    out << command.about << "\n\n" << usage_line(command) << "\nOptions:\n";
    for (const OptionDefinition& option : command.options) {
        std::string head =
            option.short_name ? std::string("-") + option.short_name + ", " : std::string("    ");
        head += option_display(option);
        out << "  " << head;
        std::string note = option.default_text.empty()
                               ? std::string()
                               : "[default: " + std::string(option.default_text) + "]";
        if (option.name == "help") note = "Print help";
        if (option.name == "version") note = "Print version";
        if (!note.empty()) {
            out << std::string(head.size() < 24 ? 24 - head.size() : 1, ' ') << note;
        }
        out << "\n";
    }
    return out.str();
}

const OptionDefinition* find_long(const CommandDefinition& command, std::string_view name) {
    for (const OptionDefinition& option : command.options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

const OptionDefinition* find_short(const CommandDefinition& command, char letter) {
    for (const OptionDefinition& option : command.options) {
        if (option.short_name != 0 && option.short_name == letter) return &option;
    }
    return nullptr;
}

bool is_unsigned_number(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Looks like an option, so it cannot serve as the value of the option before
// it; a lone "-" is an ordinary value.
bool looks_like_option(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

class ArgumentWalk {
  public:
    ArgumentWalk(const CommandDefinition& command, const std::vector<std::string>& arguments)
        : command_(command), arguments_(arguments) {
        collected_.values.resize(command.options.size());
    }

    // Walks all arguments; an empty optional means they were read completely.
    std::optional<Stop> run() {
        while (next_ < arguments_.size()) {
            const std::string& argument = arguments_[next_];
            std::optional<Stop> stop;
            bool handled = false;
            if (argument.size() > 2 && argument.starts_with("--")) {
                handled = read_long(argument, stop);
            } else if (looks_like_option(argument) && argument != "--") {
                handled = read_short_group(argument, stop);
            }
            if (stop) return stop;
            if (!handled) {
                take_rest_as_positional();
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    const Collected& collected() const { return collected_; }

  private:
    void take_rest_as_positional() {
        collected_.positional.assign(arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                                     arguments_.end());
        next_ = arguments_.size();
    }

    // --name or --name=value; false when the name is no defined option.
    bool read_long(const std::string& argument, std::optional<Stop>& stop) {
        std::string_view body = std::string_view(argument).substr(2);
        std::size_t equals = body.find('=');
        const OptionDefinition* option = find_long(command_, body.substr(0, equals));
        if (!option) return false;
        ++next_;
        std::optional<std::string> attached;
        if (equals != std::string_view::npos) attached = std::string(body.substr(equals + 1));
        stop = apply(*option, attached);
        return true;
    }

    // -abc: every letter up to the first value-taking option must be defined,
    // else the whole argument is a positional value.
    bool read_short_group(const std::string& argument, std::optional<Stop>& stop) {
        std::string_view letters = std::string_view(argument).substr(1);
        for (char letter : letters) {
            const OptionDefinition* option = find_short(command_, letter);
            if (!option) return false;
            if (option->value != OptionValue::Flag) break;
        }
        ++next_;
        for (std::size_t k = 0; k < letters.size() && !stop; ++k) {
            const OptionDefinition& option = *find_short(command_, letters[k]);
            if (option.value == OptionValue::Flag) {
                stop = apply(option, std::nullopt);
                continue;
            }
            std::optional<std::string> attached;
            if (k + 1 < letters.size()) attached = std::string(letters.substr(k + 1));
            stop = apply(option, attached);
            break;
        }
        return true;
    }

    // Records one occurrence of an option; `attached` is a value written in
    // the same argument.
    std::optional<Stop> apply(const OptionDefinition& option, std::optional<std::string> attached) {
        if (option.name == "help") {
            if (attached) return flag_with_value(option, *attached);
            return Stop{CommandLineStatus::Help, help_text(command_)};
        }
        if (option.name == "version") {
            if (attached) return flag_with_value(option, *attached);
            return Stop{CommandLineStatus::Version,
                        std::string(command_.name) + " " + std::string(command_.version) + "\n"};
        }
        std::optional<std::string>& slot = collected_.values[index_of(option)];
        if (slot) {
            return error_stop(command_,
                              "option '" + option_display(option) + "' given more than once");
        }
        if (option.value == OptionValue::Flag) {
            if (attached) return flag_with_value(option, *attached);
            slot = "true";
            return std::nullopt;
        }
        if (!attached) {
            if (next_ >= arguments_.size() || looks_like_option(arguments_[next_])) {
                return error_stop(command_,
                                  "option '" + option_display(option) + "' needs a value");
            }
            attached = arguments_[next_++];
        }
        if (option.value == OptionValue::Unsigned && !is_unsigned_number(*attached)) {
            return error_stop(command_, "invalid value '" + *attached + "' for '" +
                                            option_display(option) +
                                            "': not an unsigned 64-bit number");
        }
        slot = std::move(attached);
        return std::nullopt;
    }

    Stop flag_with_value(const OptionDefinition& option, const std::string& value) {
        return error_stop(command_, "option '" + option_display(option) +
                                        "' takes no value, got '" + value + "'");
    }

    std::size_t index_of(const OptionDefinition& option) const {
        return static_cast<std::size_t>(&option - command_.options.data());
    }

    const CommandDefinition& command_;
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    Collected collected_;
};

// Moves the collected values into the fields of Args, by option name.
Args args_from(const CommandDefinition& command, const Collected& collected) {
    Args args;
    for (std::size_t k = 0; k < command.options.size(); ++k) {
        const std::optional<std::string>& value = collected.values[k];
        if (!value) continue;
        std::string_view name = command.options[k].name;
        if (name == "input") args.input = *value;
        if (name == "output") args.output = *value;
        if (name == "run") args.run = true;
        if (name == "target") args.target = *value;
        if (name == "jobs")
            std::from_chars(value->data(), value->data() + value->size(), args.jobs);
    }
    args.positional = collected.positional;
    return args;
}

}  // namespace

CommandLineResult parse_command_line(const CommandDefinition& command,
                                     const std::vector<std::string>& arguments) {
    ArgumentWalk walk(command, arguments);
    CommandLineResult result;
    if (std::optional<Stop> stop = walk.run()) {
        result.status = stop->status;
        result.text = std::move(stop->text);
        return result;
    }
    result.args = args_from(command, walk.collected());
    return result;
}

}  // namespace vyr::driver
