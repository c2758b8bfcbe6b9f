/*
 * Implements the reference-counted enumerations and symbols, the access to runtime strings and the
 * choice of the worker count. An object starts with one reference for its creator and deletes
 * itself when the last one is released; a symbol in turn holds a reference on its address getter.
 */
#include "zelhdf_objects.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace zelhdf {

std::atomic<ZH5::ZH5_AbstractStringHelper*> stringHelper{nullptr};

namespace {

const char* const kThreadsSetting = "ZELINT_HDF5_THREADS";
std::atomic<bool> invalidThreadsReported{false};

int processorCount()
{
    // The standard library may answer 0 when the count is unknown.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace

const char* runtimeText(void* string)
{
    // Loaded once, so that the pointer tested is the one used.
    ZH5::ZH5_AbstractStringHelper* helper = stringHelper.load();
    if (helper == nullptr || string == nullptr) return "";
    const char* text = helper->text(string);
    return text != nullptr ? text : "";
}

int workerCount()
{
    const char* value = std::getenv(kThreadsSetting);
    if (value == nullptr || *value == '\0') return processorCount();
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(value, &end, 10);
    // The whole text must be a number from 1 to 4096: "8" passes, "8x", "0" and "5000" do not.
    if (errno == 0 && end != value && *end == '\0' && count > 0 && count <= 4096)
        return static_cast<int>(count);
    if (!invalidThreadsReported.exchange(true))
        std::fprintf(stderr, "zelhdf: %s=\"%s\" is not a positive integer; %d worker threads are used\n",
                     kThreadsSetting, value, processorCount());
    return processorCount();
}

void Enumeration::setIndex(std::int32_t* index)
{
    if (index != nullptr) m_index = *index;
}

void Enumeration::addElement(const char* label, std::int32_t* value)
{
    try {
        // When memory runs out the element is dropped; no exception leaves the call.
        m_elements.emplace_back(label != nullptr ? label : "", value != nullptr ? *value : 0);
    } catch (...) {
    }
}

std::int32_t Enumeration::labelCount()
{
    return static_cast<std::int32_t>(m_elements.size());
}

std::int32_t Enumeration::valueOfLabel(const char* label)
{
    if (label == nullptr) return 2147483647;
    for (const auto& element : m_elements) {
        if (element.first == label) return element.second;
    }
    return 2147483647;
}

const char* Enumeration::labelOfValue(std::int32_t* value)
{
    if (value == nullptr) return nullptr;
    for (const auto& element : m_elements) {
        // The pointer leads into m_elements and may dangle after the next addElement.
        if (element.second == *value) return element.first.c_str();
    }
    return nullptr;
}

void Enumeration::release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_references.fetch_sub(1) <= 1) delete this;
}

Symbol::Symbol(std::int32_t kind, ZH5::ZH5_IAddressGetter* getter) : m_kind(kind), m_getter(getter)
{
    if (m_getter != nullptr) m_getter->addReference();
}

Symbol::~Symbol()
{
    if (m_getter != nullptr) m_getter->release();
}

void Symbol::release()
{
    if (m_references.fetch_sub(1) <= 1) delete this;
}

void* Symbol::valueAddress()
{
    return m_getter != nullptr ? m_getter->address() : nullptr;
}

}  // namespace zelhdf

ZH5_ENTRY ZH5::ZH5_enum* ZH5_createEnum()
{
    // Null when memory is short.
    return new (std::nothrow) zelhdf::Enumeration();
}
