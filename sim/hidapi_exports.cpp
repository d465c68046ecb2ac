// The hidapi 0.13 C functions over the model. A program that binds
// libhidapi-hidraw.so.0 at run time finds these when this library's folder
// comes first on LD_LIBRARY_PATH.
#pragma GCC visibility push(default)
#include <hidapi/hidapi.h>
#pragma GCC visibility pop

#include "sim/instance.h"

using sim::BridgeString;
using sim::ModelAccess;

extern "C" {

// The access object is created only for its side effects: the first one in the process configures
// the model, and each one runs the timed events that are due.
int hid_init(void) {
    ModelAccess model;
    return 0;
}

// Leaves the model alone, so open handles and enumeration lists survive this call and a later
// hid_init finds the same state.
int hid_exit(void) {
    return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    ModelAccess model;
    hid_device_info* found = model->Enumerate(vendor_id, product_id);
    model.NoteFound(found);
    return found;
}

void hid_free_enumeration(struct hid_device_info* devs) {
    ModelAccess model;
    model->FreeEnumeration(devs);
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id,
                     const wchar_t* serial_number) {
    ModelAccess model;
    return model->Open(vendor_id, product_id, serial_number);
}

hid_device* hid_open_path(const char* path) {
    ModelAccess model;
    hid_device* device = model->OpenPath(path);
    model.NoteOpen(path, device != nullptr);
    return device;
}

// Only feature reports are modelled. The call returns -1 and leaves an error text, without a trace
// entry.
int hid_write(hid_device* dev, const unsigned char*, size_t) {
    ModelAccess model;
    return model->Unsupported(dev);
}

// Returns -1 at once; the timeout is not waited for.
int hid_read_timeout(hid_device* dev, unsigned char*, size_t, int) {
    ModelAccess model;
    return model->Unsupported(dev);
}

int hid_read(hid_device* dev, unsigned char*, size_t) {
    ModelAccess model;
    return model->Unsupported(dev);
}

int hid_set_nonblocking(hid_device* dev, int) {
    ModelAccess model;
    return model->Unsupported(dev);
}

// Timed events that are due run before the report reaches the bridge, since ModelAccess advances
// the model first. If the call changed a controller, the demo state is saved as the access object
// goes out of scope.
int hid_send_feature_report(hid_device* dev, const unsigned char* data, size_t length) {
    ModelAccess model;
    return model->SendFeature(dev, data, length);
}

// The model is locked only for this one poll, so a host that polls in a loop lets other threads in
// between its calls.
int hid_get_feature_report(hid_device* dev, unsigned char* data, size_t length) {
    ModelAccess model;
    return model->GetFeature(dev, data, length);
}

int hid_get_input_report(hid_device* dev, unsigned char*, size_t) {
    ModelAccess model;
    return model->Unsupported(dev);
}

// Also ends the life of the device info and error text obtained through this handle.
void hid_close(hid_device* dev) {
    ModelAccess model;
    model->Close(dev);
}

int hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    ModelAccess model;
    return model->ReadString(dev, BridgeString::Manufacturer, string, maxlen);
}

int hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    ModelAccess model;
    return model->ReadString(dev, BridgeString::Product, string, maxlen);
}

int hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    ModelAccess model;
    return model->ReadString(dev, BridgeString::SerialNumber, string, maxlen);
}

struct hid_device_info* hid_get_device_info(hid_device* dev) {
    ModelAccess model;
    return model->DeviceInfo(dev);
}

int hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t) {
    ModelAccess model;
    return model->Unsupported(dev);
}

// The text lives in the model, not in a copy: a later error can replace it, and closing the handle
// frees the handle's own text.
const wchar_t* hid_error(hid_device* dev) {
    ModelAccess model;
    return model->Error(dev);
}

const struct hid_api_version* hid_version(void) {
    // Static, because the caller keeps a pointer to it. The numbers come from the hidapi header
    // this library was built with.
    static const hid_api_version version{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR,
                                         HID_API_VERSION_PATCH};
    return &version;
}

const char* hid_version_str(void) {
    return HID_API_VERSION_STR;
}

}  // extern "C"
