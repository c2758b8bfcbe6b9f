#pragma once
// The HDF5 calls of the store module, wrapped: handles that close themselves, scalar and text
// attributes, one-dimensional extensible datasets and the names of the symbols' datasets.
// Every function answers false (or a negative handle) on failure and never prints: the
// library's own error printing is switched off by quietLibrary.
#include <hdf5.h>

#include <cstddef>
#include <string>
#include <utility>

namespace zelhdf {

// Switches off the library's automatic error printing for the calling thread.
void quietLibrary();

// An identifier of the library that is closed with the function that fits its kind.
class Handle {
public:
    Handle() = default;
    explicit Handle(hid_t id) : m_id(id) {}
    Handle(Handle&& other) noexcept : m_id(other.m_id) { other.m_id = -1; }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            close();
            m_id = other.m_id;
            other.m_id = -1;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    hid_t get() const { return m_id; }
    bool valid() const { return m_id >= 0; }
    // Closes it now; true when there was nothing to close or closing succeeded.
    bool close();

private:
    hid_t m_id = -1;
};

// A variable-length UTF-8 text type.
Handle textType();

bool writeTextAttribute(hid_t object, const char* name, const std::string& value);
bool writeIntAttribute(hid_t object, const char* name, int value);
bool writeRealAttribute(hid_t object, const char* name, double value);
bool writeIntArrayAttribute(hid_t object, const char* name, const int* values, std::size_t count);
// False when the attribute is missing or of another kind.
bool readTextAttribute(hid_t object, const char* name, std::string& value);
bool readIntAttribute(hid_t object, const char* name, int& value);
bool readRealAttribute(hid_t object, const char* name, double& value);

// A one-dimensional dataset of `type` without rows that grows without limit, in chunks of
// `chunk` rows.
Handle createGrowingDataset(hid_t group, const std::string& name, hid_t type, hsize_t chunk);
// Appends `count` rows from memory of `memoryType` at the dataset's end.
bool appendRows(hid_t dataset, hid_t memoryType, const void* rows, hsize_t count);
// The number of rows of a one-dimensional dataset; false for any other.
bool rowCount(hid_t dataset, hsize_t& rows);
// Reads every row into `rows` (room for the row count).
bool readAllRows(hid_t dataset, hid_t memoryType, void* rows);
// Frees the texts that a read of variable-length data allocated.
void reclaimTexts(hid_t memoryType, hsize_t rows, void* buffer);

// The link exists (false also for a malformed path).
bool linkExists(hid_t location, const std::string& name);

// The dataset name of a symbol: '%' and '/' written as "%25" and "%2F", an empty name as "%",
// "." as "%2E", and the names of the period's own datasets ("time", "rows") with their first
// letter escaped, so that every symbol name gives a distinct, valid name.
std::string symbolDatasetName(const std::string& symbol);

}  // namespace zelhdf
