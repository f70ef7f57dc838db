// protoc plug-in that writes, beside each <file>.pb.h, a <file>.ql.h/.ql.cc pair holding one
// discardUnknownFields overload per message type. The lite runtime keeps bytes it does not
// understand (unknown field numbers, undeclared enum values) and writes them out again; our
// messages must forget them, and without descriptors at run time only generated code can walk
// a message's sub-messages. QLProtoCodec calls these overloads after every parse.
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace pb = google::protobuf;

std::string baseName (const std::string& protoPath)
{
    const std::string suffix = ".proto";
    if (protoPath.size() > suffix.size() && protoPath.compare (protoPath.size() - suffix.size(), suffix.size(), suffix) == 0)
        return protoPath.substr (0, protoPath.size() - suffix.size());
    return protoPath;
}

std::vector<std::string> packageParts (const pb::FileDescriptor* file)
{
    std::vector<std::string> parts (1);
    for (char c : file->package())
    {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.back().empty())
        parts.pop_back();
    return parts;
}

// "plugin.proto" -> "::plugin::proto"; no package -> "" (global namespace).
std::string qualifiedNamespace (const pb::FileDescriptor* file)
{
    std::string result;
    for (auto& part : packageParts (file))
        result += "::" + part;
    return result;
}

// The generated class of a (possibly nested) message: Outer_Inner inside the package namespace.
std::string className (const pb::Descriptor* message)
{
    std::string name = message->name();
    for (auto* outer = message->containing_type(); outer != nullptr; outer = outer->containing_type())
        name = outer->name() + "_" + name;
    return name;
}

std::string qualifiedClassName (const pb::Descriptor* message)
{
    return qualifiedNamespace (message->file()) + "::" + className (message);
}

// The accessor stem that protoc's C++ generator gives a field: its name in lower case, with an
// underscore appended where that is a C++ keyword.
std::string accessorName (const pb::FieldDescriptor* field)
{
    static const std::set<std::string> keywords {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "class", "compl", "const", "constexpr", "const_cast", "continue", "decltype",
        "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
        "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace",
        "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
        "public", "register", "reinterpret_cast", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
        "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
        "volatile", "wchar_t", "while", "xor", "xor_eq", "char8_t", "char16_t", "char32_t", "concept",
        "consteval", "constinit", "co_await", "co_return", "co_yield", "requires"
    };
    std::string name = field->lowercase_name();
    if (keywords.count (name) > 0)
        name += "_";
    return name;
}

void collectMessages (const pb::Descriptor* message, std::vector<const pb::Descriptor*>& out)
{
    out.push_back (message);
    for (int i = 0; i < message->nested_type_count(); ++i)
        collectMessages (message->nested_type (i), out);
}

void openNamespace (pb::io::Printer& printer, const pb::FileDescriptor* file)
{
    for (auto& part : packageParts (file))
        printer.Print ("namespace $ns$ {\n", "ns", part);
}

void closeNamespace (pb::io::Printer& printer, const pb::FileDescriptor* file)
{
    for (size_t i = 0; i < packageParts (file).size(); ++i)
        printer.Print ("}\n");
}

class DiscardGenerator : public pb::compiler::CodeGenerator
{
public:
    bool Generate (const pb::FileDescriptor* file, const std::string&,
                   pb::compiler::GeneratorContext* context, std::string* error) const override
    {
        std::vector<const pb::Descriptor*> messages;
        for (int i = 0; i < file->message_type_count(); ++i)
            collectMessages (file->message_type (i), messages);

        const std::string base = baseName (file->name());

        for (auto* message : messages)
            for (int f = 0; f < message->field_count(); ++f)
                if (message->field (f)->is_map())
                {
                    *error = "map fields are not supported: " + message->field (f)->full_name();
                    return false;
                }

        {
            std::unique_ptr<pb::io::ZeroCopyOutputStream> stream (context->Open (base + ".ql.h"));
            pb::io::Printer printer (stream.get(), '$');
            printer.Print ("// Generated from $file$; do not edit.\n#pragma once\n\n#include \"$base$.pb.h\"\n\n",
                           "file", file->name(), "base", base);
            openNamespace (printer, file);
            for (auto* message : messages)
                printer.Print ("void discardUnknownFields ($cls$& message);\n", "cls", className (message));
            closeNamespace (printer, file);
        }

        {
            std::unique_ptr<pb::io::ZeroCopyOutputStream> stream (context->Open (base + ".ql.cc"));
            pb::io::Printer printer (stream.get(), '$');
            printer.Print ("// Generated from $file$; do not edit.\n#include \"$base$.ql.h\"\n",
                           "file", file->name(), "base", base);
            for (int i = 0; i < file->dependency_count(); ++i)
                printer.Print ("#include \"$dep$.ql.h\"\n", "dep", baseName (file->dependency (i)->name()));
            printer.Print ("\n");
            openNamespace (printer, file);

            for (auto* message : messages)
            {
                printer.Print ("\nvoid discardUnknownFields ($cls$& message)\n{\n", "cls", className (message));
                printer.Print ("    if (! message.unknown_fields().empty())\n"
                               "        message.mutable_unknown_fields()->clear();\n");
                for (int f = 0; f < message->field_count(); ++f)
                {
                    auto* field = message->field (f);
                    if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE)
                        continue;
                    const std::string callee = qualifiedNamespace (field->message_type()->file()) + "::discardUnknownFields";
                    if (field->is_repeated())
                        printer.Print ("    for (auto& element : *message.mutable_$name$())\n"
                                       "        $callee$ (element);\n",
                                       "name", accessorName (field), "callee", callee);
                    else
                        printer.Print ("    if (message.has_$name$())\n"
                                       "        $callee$ (*message.mutable_$name$());\n",
                                       "name", accessorName (field), "callee", callee);
                }
                printer.Print ("}\n");
            }
            closeNamespace (printer, file);
        }
        return true;
    }
};
}

int main (int argc, char* argv[])
{
    DiscardGenerator generator;
    return pb::compiler::PluginMain (argc, argv, &generator);
}
