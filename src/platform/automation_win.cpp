/*
 * Drives office programs through COM late binding. The client turns a programmatic identifier into
 * a class, starts or finds an instance and wraps its IDispatch pointer in an object. Each property
 * or method access then looks the name up, converts the arguments to VARIANTs, invokes the member
 * and converts the result back, wrapping returned objects in the same way. Small owning structs
 * free the COM strings and values, and failed calls surface as AutomationError. The client holds
 * the thread's COM initialisation, so objects should be released before it goes.
 */
#include "platform/automation.h"

#include "platform/win_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace zedo::platform {

namespace {

// The server's own description wins when there is one; otherwise the system's text for the code is
// used.
std::string hresult_text(HRESULT result, const EXCEPINFO* exception = nullptr)
{
    if (exception != nullptr && exception->bstrDescription != nullptr) {
        return narrow(exception->bstrDescription);
    }
    return last_error_text(static_cast<DWORD>(result));
}

/// Frees the strings an EXCEPINFO may hold.
struct ExceptionInfo {
    // Zeroed so that strings the server never set are null, which SysFreeString accepts.
    EXCEPINFO info{};
    ~ExceptionInfo()
    {
        ::SysFreeString(info.bstrSource);
        ::SysFreeString(info.bstrDescription);
        ::SysFreeString(info.bstrHelpFile);
    }
};

/// A VARIANT that is cleared when the object goes.
struct Variant {
    VARIANT value;
    Variant() { ::VariantInit(&value); }
    ~Variant() { ::VariantClear(&value); }
    // A bitwise copy would have both destructors clear the same string or interface.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

AutomationValue from_variant(const VARIANT& value);
void to_variant(const AutomationValue& value, VARIANT& out);

/// One IDispatch object of the office program.
class DispatchObject final : public AutomationObject {
public:
    // Takes over one reference the caller already owns, without AddRef; the pointer must not be
    // null, as the destructor releases it.
    explicit DispatchObject(IDispatch* dispatch) : m_dispatch(dispatch) {}
    ~DispatchObject() override { m_dispatch->Release(); }
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    IDispatch* dispatch() const { return m_dispatch; }

    AutomationValue get(const std::string& property) override
    {
        // Both flags are passed so that a member the server exposes as a method can be read as
        // well.
        return invoke(property, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
    }

    void put(const std::string& property, const AutomationValue& value) override
    {
        // The flag stands alone on purpose: invoke recognises a write by exact equality.
        invoke(property, DISPATCH_PROPERTYPUT, {value});
    }

    AutomationValue call(const std::string& method, const std::vector<AutomationValue>& arguments) override
    {
        return invoke(method, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
    }

    // The index is never tried here, so callers are sent to the Item method.
    std::optional<AutomationValue> element(std::size_t) override { return std::nullopt; }

private:
    DISPID id_of(const std::string& name)
    {
        std::wstring wide = widen(name);
        // GetIDsOfNames takes non-const string pointers, hence the local wide copy.
        LPOLESTR names[1] = {wide.data()};
        DISPID id = 0;
        HRESULT result = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(result)) {
            throw AutomationError(name + ": " + hresult_text(result));
        }
        return id;
    }

    AutomationValue invoke(const std::string& name, WORD flags, const std::vector<AutomationValue>& arguments)
    {
        DISPID id = id_of(name);
        // IDispatch takes its arguments in reverse order.
        std::vector<VARIANT> values(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            ::VariantInit(&values[i]);
            // For arguments a, b, c the first slot receives index 2, giving c, b, a.
            to_variant(arguments[arguments.size() - 1 - i], values[i]);
        }
        DISPID put_id = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
        // A property write must name its new value with DISPID_PROPERTYPUT. Reads and calls
        // combine two flags and so skip this.
        if (flags == DISPATCH_PROPERTYPUT) {
            parameters.rgdispidNamedArgs = &put_id;
            parameters.cNamedArgs = 1;
        }
        Variant result;
        ExceptionInfo exception;
        UINT bad_argument = 0;
        HRESULT hr =
            m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                               flags == DISPATCH_PROPERTYPUT ? nullptr : &result.value, &exception.info, &bad_argument);
        // Cleared before the result is checked, so a failed call frees its arguments too.
        for (VARIANT& value : values) {
            ::VariantClear(&value);
        }
        if (FAILED(hr)) {
            // The exception record is only meaningful with DISP_E_EXCEPTION; other codes use the
            // system text.
            throw AutomationError(name + ": " + hresult_text(hr, hr == DISP_E_EXCEPTION ? &exception.info : nullptr));
        }
        // The conversion copies text and takes its own reference to objects, because the result is
        // cleared on return.
        return from_variant(result.value);
    }

    IDispatch* m_dispatch;
};

// QueryInterface adds a reference that the new object owns; the caller keeps its own and must
// still release it. Null comes back for a null pointer or an object without IDispatch.
std::shared_ptr<AutomationObject> wrap_unknown(IUnknown* unknown)
{
    IDispatch* dispatch = nullptr;
    if (unknown == nullptr || FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return nullptr;
    }
    return std::make_shared<DispatchObject>(dispatch);
}

AutomationValue from_variant(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_BOOL:
        // Compared with VARIANT_FALSE because true is stored as -1, not 1.
        return value.boolVal != VARIANT_FALSE;
    case VT_BSTR:
        // A null BSTR is a valid empty string in COM.
        return value.bstrVal == nullptr ? std::string() : narrow(value.bstrVal);
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // IDispatch derives from IUnknown, so punkVal serves both cases.
        std::shared_ptr<AutomationObject> object = wrap_unknown(value.punkVal);
        return object ? AutomationValue(object) : AutomationValue(std::monostate{});
    }
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    // Types that can carry a fraction all become double; a date turns into its day count, with the
    // time as the fraction.
    case VT_DECIMAL: {
        Variant converted;
        if (FAILED(::VariantChangeType(&converted.value, const_cast<VARIANT*>(&value), 0, VT_R8))) {
            throw AutomationError("cannot read a number from the automation value");
        }
        return converted.value.dblVal;
    }
    default: {
        Variant converted;
        // Integers are tried before text, so a 32-bit 42 arrives as a number and not as "42". Text
        // is the last resort before failing.
        if (SUCCEEDED(::VariantChangeType(&converted.value, const_cast<VARIANT*>(&value), 0, VT_I8))) {
            return static_cast<std::int64_t>(converted.value.llVal);
        }
        if (SUCCEEDED(::VariantChangeType(&converted.value, const_cast<VARIANT*>(&value), 0, VT_BSTR))) {
            return narrow(converted.value.bstrVal);
        }
        throw AutomationError("unsupported automation value type " + std::to_string(value.vt));
    }
    }
}

// Expects an initialised VARIANT, and the caller must clear it, which frees the string or
// reference stored here.
void to_variant(const AutomationValue& value, VARIANT& out)
{
    if (const bool* flag = std::get_if<bool>(&value)) {
        out.vt = VT_BOOL;
        out.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
        out.vt = VT_I4;
        out.lVal = static_cast<LONG>(*number);
    } else if (const double* real = std::get_if<double>(&value)) {
        out.vt = VT_R8;
        out.dblVal = *real;
    } else if (const std::string* text = std::get_if<std::string>(&value)) {
        out.vt = VT_BSTR;
        out.bstrVal = ::SysAllocString(widen(*text).c_str());
    } else if (const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value)) {
        // A null object pointer also fails this cast and is refused.
        auto* dispatch = dynamic_cast<DispatchObject*>(object->get());
        if (dispatch == nullptr) {
            throw AutomationError("only automation objects of this client can be passed");
        }
        out.vt = VT_DISPATCH;
        out.pdispVal = dispatch->dispatch();
        // VariantClear will release the pointer, so the VARIANT needs a reference of its own.
        out.pdispVal->AddRef();
    } else {
        out.vt = VT_EMPTY;
    }
}

CLSID class_of(const std::string& prog_id)
{
    CLSID clsid{};
    HRESULT result = ::CLSIDFromProgID(widen(prog_id).c_str(), &clsid);
    if (FAILED(result)) {
        throw AutomationError(prog_id + ": " + hresult_text(result));
    }
    return clsid;
}

/// COM on the calling thread, initialised for as long as the client lives.
class ComClient final : public AutomationClient {
public:
    ComClient()
    {
        HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, for a thread already initialised the same way, counts as success and also needs
        // its matching CoUninitialize.
        m_owns_init = SUCCEEDED(result);
        // RPC_E_CHANGED_MODE means the thread already runs COM under another threading model. COM
        // is usable then, but this client must not uninitialise it.
        if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
            throw AutomationUnavailableError("COM cannot be initialised: " + hresult_text(result));
        }
    }
    ~ComClient() override
    {
        if (m_owns_init) {
            ::CoUninitialize();
        }
    }
    ComClient(const ComClient&) = delete;
    ComClient& operator=(const ComClient&) = delete;

    std::shared_ptr<AutomationObject> create_instance(const std::string& prog_id) override
    {
        CLSID clsid = class_of(prog_id);
        IDispatch* dispatch = nullptr;
        HRESULT result =
            ::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        if (FAILED(result)) {
            throw AutomationError(prog_id + ": " + hresult_text(result));
        }
        // The reference from CoCreateInstance passes straight to the wrapper.
        return std::make_shared<DispatchObject>(dispatch);
    }

    std::shared_ptr<AutomationObject> attach_running(const std::string& prog_id) override
    {
        CLSID clsid = class_of(prog_id);
        IUnknown* unknown = nullptr;
        HRESULT result = ::GetActiveObject(clsid, nullptr, &unknown);
        if (FAILED(result)) {
            throw AutomationError(prog_id + ": " + hresult_text(result));
        }
        std::shared_ptr<AutomationObject> object = wrap_unknown(unknown);
        // The wrapper holds its own reference by now, so the one from GetActiveObject is given
        // back whether or not wrapping worked.
        unknown->Release();
        if (!object) {
            throw AutomationError(prog_id + ": the running instance offers no automation interface");
        }
        return object;
    }

private:
    bool m_owns_init = false;
};

} // namespace

std::unique_ptr<AutomationClient> make_automation_client()
{
    return std::make_unique<ComClient>();
}

} // namespace zedo::platform
