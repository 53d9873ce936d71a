#include "sdk/bridge/UploadTransport.h"

namespace Tarn::bridge {

namespace {

constexpr int WAIT_SLICE_MS = 50;
// Only the collector's short JSON answer is read.
constexpr size_t MAX_ANSWER_BYTES = size_t{64} * 1024;

} // namespace

HttpUploadTransport::HttpUploadTransport() {
    ghost::HttpSettings settings;
    settings.connectTimeoutMs = CONNECT_TIMEOUT_MS;
    settings.totalTimeoutMs = TOTAL_TIMEOUT_MS;
    settings.maxBodyBytes = MAX_ANSWER_BYTES;
    m_client = std::make_unique<ghost::HttpClient>(settings);
}

UploadTransport::Answer HttpUploadTransport::post(const std::string& url, const std::string& body,
                                                  std::vector<std::string> headers,
                                                  const std::function<bool()>& cancelled) {
    const ghost::HttpRequestPtr request = m_client->post(url, body, std::move(headers));
    m_client->poll();
    while (!request->isDone()) {
        if (cancelled && cancelled()) {
            // A fresh client drops the transfer; the batch is sent again later with the same ids.
            m_client.reset();
            m_client = std::make_unique<ghost::HttpClient>(
                ghost::HttpSettings{CONNECT_TIMEOUT_MS, TOTAL_TIMEOUT_MS, MAX_ANSWER_BYTES});
            return {0, "cancelled"};
        }
        m_client->wait(WAIT_SLICE_MS);
        m_client->poll();
    }
    const long status = request->status();
    if (!request->failed() && status >= 200 && status < 300) return {status, {}};
    // A status from a refused redirect is no answer of the collector's.
    const bool answered = status >= 400;
    return {answered ? status : 0, request->error()};
}

} // namespace Tarn::bridge
