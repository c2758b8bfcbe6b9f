/*
 * Writes and reads attributes and one-dimensional datasets through HDF5's C calls. Attributes of
 * one value go through writeScalar and readScalar, texts and arrays need steps of their own, and
 * the writers all create the attribute anew with freshAttribute. Datasets start empty in
 * createGrowingDataset and are lengthened by appendRows, which asks rowCount where the new rows
 * begin. Identifiers opened on the way sit in Handle objects, so an early return closes them too.
 */
#include "zelhdf_h5.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zelhdf {

namespace {

// An attribute of that name replaces an earlier one.
Handle freshAttribute(hid_t object, const char* name, hid_t type, hid_t space)
{
    // H5Acreate2 refuses a name that is in use, so the old attribute goes first; the new one may
    // then differ in type and size.
    if (H5Aexists(object, name) > 0 && H5Adelete(object, name) < 0) return Handle();
    return Handle(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT));
}

// The file type fixes how the value is stored, the memory type says how `value` is laid out here;
// H5Awrite converts between them.
bool writeScalar(hid_t object, const char* name, hid_t fileType, hid_t memoryType, const void* value)
{
    Handle space(H5Screate(H5S_SCALAR));
    if (!space.valid()) return false;
    Handle attribute = freshAttribute(object, name, fileType, space.get());
    return attribute.valid() && H5Awrite(attribute.get(), memoryType, value) >= 0;
}

bool readScalar(hid_t object, const char* name, H5T_class_t kind, hid_t memoryType, void* value)
{
    if (H5Aexists(object, name) <= 0) return false;
    Handle attribute(H5Aopen(object, name, H5P_DEFAULT));
    if (!attribute.valid()) return false;
    Handle type(H5Aget_type(attribute.get()));
    Handle space(H5Aget_space(attribute.get()));
    // The class is compared, not the exact type: an integer of another width or byte order still
    // passes and is converted by H5Aread.
    if (!type.valid() || !space.valid() || H5Tget_class(type.get()) != kind) return false;
    // `value` has room for one element, so a longer attribute must be refused before the read.
    if (H5Sget_simple_extent_npoints(space.get()) != 1) return false;
    return H5Aread(attribute.get(), memoryType, value) >= 0;
}

}  // namespace

void quietLibrary()
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

bool Handle::close()
{
    if (m_id < 0) return true;
    herr_t result = -1;
    // The kind is asked from the library, so one class serves files, groups, datasets and the rest
    // without storing what it holds.
    switch (H5Iget_type(m_id)) {
    case H5I_FILE: result = H5Fclose(m_id); break;
    case H5I_GROUP: result = H5Gclose(m_id); break;
    case H5I_DATASET: result = H5Dclose(m_id); break;
    case H5I_DATASPACE: result = H5Sclose(m_id); break;
    case H5I_DATATYPE: result = H5Tclose(m_id); break;
    case H5I_ATTR: result = H5Aclose(m_id); break;
    case H5I_GENPROP_LST: result = H5Pclose(m_id); break;
    default: result = H5Idec_ref(m_id); break;
    }
    // The identifier is forgotten even when closing failed, so the destructor does not try a
    // second time.
    m_id = -1;
    return result >= 0;
}

Handle textType()
{
    // The library's predefined types cannot be changed, hence the copy.
    Handle type(H5Tcopy(H5T_C_S1));
    if (!type.valid() || H5Tset_size(type.get(), H5T_VARIABLE) < 0 ||
        H5Tset_cset(type.get(), H5T_CSET_UTF8) < 0)
        return Handle();
    return type;
}

bool writeTextAttribute(hid_t object, const char* name, const std::string& value)
{
    Handle type = textType();
    if (!type.valid()) return false;
    // For a variable-length text the library expects the address of a char pointer, not the
    // characters. The text ends at its first zero byte.
    const char* text = value.c_str();
    return writeScalar(object, name, type.get(), type.get(), &text);
}

bool writeIntAttribute(hid_t object, const char* name, int value)
{
    return writeScalar(object, name, H5T_STD_I32LE, H5T_NATIVE_INT, &value);
}

bool writeRealAttribute(hid_t object, const char* name, double value)
{
    return writeScalar(object, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &value);
}

bool writeIntArrayAttribute(hid_t object, const char* name, const int* values, std::size_t count)
{
    const hsize_t size = count;
    Handle space(H5Screate_simple(1, &size, nullptr));
    if (!space.valid()) return false;
    Handle attribute = freshAttribute(object, name, H5T_STD_I32LE, space.get());
    return attribute.valid() && H5Awrite(attribute.get(), H5T_NATIVE_INT, values) >= 0;
}

bool readTextAttribute(hid_t object, const char* name, std::string& value)
{
    if (H5Aexists(object, name) <= 0) return false;
    Handle attribute(H5Aopen(object, name, H5P_DEFAULT));
    if (!attribute.valid()) return false;
    Handle stored(H5Aget_type(attribute.get()));
    Handle space(H5Aget_space(attribute.get()));
    if (!stored.valid() || !space.valid() || H5Tget_class(stored.get()) != H5T_STRING) return false;
    if (H5Sget_simple_extent_npoints(space.get()) != 1) return false;
    // Two storage forms are accepted: for a variable-length text the library allocates the
    // characters and hands back a pointer, for a fixed-length one it fills a buffer of ours.
    if (H5Tis_variable_str(stored.get()) > 0) {
        Handle type = textType();
        char* text = nullptr;
        if (!type.valid() || H5Aread(attribute.get(), type.get(), &text) < 0) return false;
        value = text != nullptr ? text : "";
        // The text was allocated by the library and must go back to its own allocator, after the
        // copy into `value`.
        H5free_memory(text);
        return true;
    }
    const std::size_t size = H5Tget_size(stored.get());
    if (size == 0) return false;
    // A fixed-length text may fill its whole size without a terminator: four stored characters get
    // five bytes here, and the last one stays zero.
    std::vector<char> buffer(size + 1, '\0');
    Handle type(H5Tcopy(stored.get()));
    if (!type.valid() || H5Aread(attribute.get(), type.get(), buffer.data()) < 0) return false;
    value.assign(buffer.data());
    return true;
}

bool readIntAttribute(hid_t object, const char* name, int& value)
{
    return readScalar(object, name, H5T_INTEGER, H5T_NATIVE_INT, &value);
}

bool readRealAttribute(hid_t object, const char* name, double& value)
{
    return readScalar(object, name, H5T_FLOAT, H5T_NATIVE_DOUBLE, &value);
}

Handle createGrowingDataset(hid_t group, const std::string& name, hid_t type, hsize_t chunk)
{
    const hsize_t size = 0;
    const hsize_t limit = H5S_UNLIMITED;
    Handle space(H5Screate_simple(1, &size, &limit));
    Handle properties(H5Pcreate(H5P_DATASET_CREATE));
    // HDF5 allows an unlimited dimension only with chunked storage, so the chunk size is required
    // and must not be 0.
    if (!space.valid() || !properties.valid() || H5Pset_chunk(properties.get(), 1, &chunk) < 0)
        return Handle();
    return Handle(H5Dcreate2(group, name.c_str(), type, space.get(), H5P_DEFAULT, properties.get(),
                             H5P_DEFAULT));
}

// Lengthens the dataset first and then writes into the new part alone: with 1024 rows present and
// `count` 10, the extent becomes 1034 and the selection starts at row 1024. If the write fails,
// the dataset keeps its new length.
bool appendRows(hid_t dataset, hid_t memoryType, const void* rows, hsize_t count)
{
    if (count == 0) return true;
    hsize_t start = 0;
    if (!rowCount(dataset, start)) return false;
    const hsize_t size = start + count;
    if (H5Dset_extent(dataset, &size) < 0) return false;
    Handle fileSpace(H5Dget_space(dataset));
    Handle memorySpace(H5Screate_simple(1, &count, nullptr));
    if (!fileSpace.valid() || !memorySpace.valid()) return false;
    if (H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0)
        return false;
    return H5Dwrite(dataset, memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, rows) >= 0;
}

bool rowCount(hid_t dataset, hsize_t& rows)
{
    Handle space(H5Dget_space(dataset));
    // The check for one dimension protects the next call, which stores one size per dimension into
    // a single variable.
    if (!space.valid() || H5Sget_simple_extent_ndims(space.get()) != 1) return false;
    hsize_t size = 0;
    if (H5Sget_simple_extent_dims(space.get(), &size, nullptr) != 1) return false;
    rows = size;
    return true;
}

bool readAllRows(hid_t dataset, hid_t memoryType, void* rows)
{
    return H5Dread(dataset, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, rows) >= 0;
}

void reclaimTexts(hid_t memoryType, hsize_t rows, void* buffer)
{
    if (rows == 0 || buffer == nullptr) return;
    // `rows` and the type must be those of the read, since the library walks the buffer with them
    // to find the texts.
    Handle space(H5Screate_simple(1, &rows, nullptr));
    if (space.valid()) H5Dvlen_reclaim(memoryType, space.get(), H5P_DEFAULT, buffer);
}

bool linkExists(hid_t location, const std::string& name)
{
    // A negative answer, as for "/periods/3" while "periods" is missing, counts as not existing.
    return H5Lexists(location, name.c_str(), H5P_DEFAULT) > 0;
}

std::string symbolDatasetName(const std::string& symbol)
{
    if (symbol.empty()) return "%";
    if (symbol == ".") return "%2E";
    std::string name;
    for (char c : symbol) {
        // Escaping '%' itself keeps the names apart: "a/b" becomes "a%2Fb", while a symbol really
        // called "a%2Fb" becomes "a%252Fb". A lone "%" can therefore stand only for the empty
        // name.
        if (c == '%') name += "%25";
        else if (c == '/') name += "%2F";
        else name += c;
    }
    if (name == "time") return "%74ime";
    if (name == "rows") return "%72ows";
    return name;
}

}  // namespace zelhdf
