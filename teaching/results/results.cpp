// ---------------------------------------------------------------------------
// The results format as JSON, through nlohmann's JSON library (ordered_json:
// keys in the order they are set, which is the schema's).
// ---------------------------------------------------------------------------
#include "results.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace results {

namespace {

using Json = nlohmann::ordered_json;

const char* const kNames[] = {"done", "not yet", "could not check", "not run"};

Json passed(Status status)
{
    return status == Status::Done ? Json(true) : status == Status::NotYet ? Json(false) : Json(nullptr);
}

Json toJson(const Check& check)
{
    Json pictures = Json::array();
    for (const Pictures& pair : check.pictures) {
        pictures.push_back({{"yours", pair.yours}, {"glut_alap", pair.glutAlap}});
    }
    return {{"step", check.step},
            {"check", check.check},
            {"looked_for", check.lookedFor},
            {"passed", passed(check.status)},
            {"status", nameOf(check.status)},
            {"message", check.message},
            {"pictures", pictures}};
}

Json checksJson(const std::vector<Check>& checks)
{
    Json all = Json::array();
    for (const Check& check : checks) {
        all.push_back(toJson(check));
    }
    return all;
}

Json toJson(const Student& student)
{
    Json first = nullptr;
    if (student.firstNotDone) {
        const Check& check = *student.firstNotDone;
        first = {{"step", check.step},
                 {"check", check.check},
                 {"looked_for", check.lookedFor},
                 {"status", nameOf(check.status)},
                 {"message", check.message}};
    }
    return {{"student", student.name},
            {"folder", student.folder},
            {"number", student.number},
            {"identifier", student.identifier},
            {"step", student.step ? Json(*student.step) : Json(nullptr)},
            {"verdict", nameOf(student.verdict)},
            {"seconds", student.seconds},
            {"unchanged", student.unchanged},
            {"note", student.note},
            {"first_not_done", first},
            {"checks", checksJson(student.checks)}};
}

// Invalid UTF-8 in a student's text becomes U+FFFD, never a byte of the file.
std::string written(const Json& json) { return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

// ---- reading ------------------------------------------------------------------

// A member that must be there, of the kind wanted.
const Json& member(const Json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key)) {
        throw std::runtime_error(std::string("no \"") + key + "\" in " + object.dump().substr(0, 80));
    }
    return object.at(key);
}

std::string stringOf(const Json& object, const char* key) { return member(object, key).get<std::string>(); }

std::optional<int> optionalStep(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    return value.is_null() ? std::nullopt : std::optional<int>(value.get<int>());
}

Check checkFrom(const Json& json)
{
    Check check;
    check.step = member(json, "step").get<int>();
    check.check = stringOf(json, "check");
    check.lookedFor = stringOf(json, "looked_for");
    check.status = statusNamed(stringOf(json, "status"));
    check.message = stringOf(json, "message");
    if (json.contains("pictures")) {
        for (const Json& pair : json.at("pictures")) {
            check.pictures.push_back({stringOf(pair, "yours"), stringOf(pair, "glut_alap")});
        }
    }
    return check;
}

std::vector<Check> checksFrom(const Json& json)
{
    std::vector<Check> checks;
    for (const Json& check : member(json, "checks")) {
        checks.push_back(checkFrom(check));
    }
    return checks;
}

Json parsed(const std::string& text)
{
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& failure) {
        throw std::runtime_error(std::string("not JSON: ") + failure.what());
    }
    const Json& version = member(json, "version");
    if (!version.is_number_integer() || version.get<int>() != kVersion) {
        throw std::runtime_error("results of version " + version.dump() + ", not " + std::to_string(kVersion));
    }
    return json;
}

template <typename Read> auto schema(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const Json::exception& failure) {
        throw std::runtime_error(std::string("not of the results' schema: ") + failure.what());
    }
}

} // namespace

const char* nameOf(Status status) { return kNames[static_cast<int>(status)]; }

Status statusNamed(const std::string& name)
{
    for (int i = 0; i < 4; ++i) {
        if (name == kNames[i]) {
            return static_cast<Status>(i);
        }
    }
    throw std::runtime_error("no status \"" + name + "\"");
}

std::string toJson(const Run& run)
{
    return written({{"version", kVersion},
                    {"checked_up_to", run.checkedUpTo},
                    {"step", run.step ? Json(*run.step) : Json(nullptr)},
                    {"verdict", nameOf(run.verdict)},
                    {"message", run.message},
                    {"checks", checksJson(run.checks)}});
}

std::string toJson(const Class& graded)
{
    Json students = Json::array();
    for (const Student& student : graded.students) {
        students.push_back(toJson(student));
    }
    return written({{"version", kVersion},
                    {"class", graded.given},
                    {"checks_version", graded.checksVersion},
                    {"students", students}});
}

Run runFromJson(const std::string& text)
{
    const Json json = parsed(text);
    return schema([&] {
        Run run;
        run.checkedUpTo = member(json, "checked_up_to").get<int>();
        run.step = optionalStep(json, "step");
        run.verdict = statusNamed(stringOf(json, "verdict"));
        run.message = stringOf(json, "message");
        run.checks = checksFrom(json);
        return run;
    });
}

Class classFromJson(const std::string& text)
{
    const Json json = parsed(text);
    return schema([&] {
        Class graded;
        graded.given = stringOf(json, "class");
        graded.checksVersion = stringOf(json, "checks_version");
        for (const Json& entry : member(json, "students")) {
            Student student;
            student.name = stringOf(entry, "student");
            student.folder = stringOf(entry, "folder");
            student.number = stringOf(entry, "number");
            student.identifier = stringOf(entry, "identifier");
            student.step = optionalStep(entry, "step");
            student.verdict = statusNamed(stringOf(entry, "verdict"));
            student.seconds = member(entry, "seconds").get<double>();
            student.unchanged = member(entry, "unchanged").get<bool>();
            student.note = stringOf(entry, "note");
            if (!member(entry, "first_not_done").is_null()) {
                student.firstNotDone = checkFrom(entry.at("first_not_done"));
            }
            student.checks = checksFrom(entry);
            graded.students.push_back(std::move(student));
        }
        return graded;
    });
}

} // namespace results
