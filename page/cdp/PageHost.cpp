/*
 * Carries out the page host's entry points. Each public call runs its work through guarded, so an
 * exception while reading the browser's JSON becomes a failed Outcome or empty bytes. Lists of
 * page objects are made here, pointed at the agent of the current top-level document by
 * resolveAgent, and checked by usable before an agent call is handed to AgentCalls. The caller's
 * scripts run in the page's own world through evaluate, which turns the browser's remote value
 * into text. capture and resource fetch bytes and decode them from base64.
 */
#include "page/cdp/PageHost.h"

#include <cstdlib>

#include "page/cdp/AgentCalls.h"
#include "page/cdp/Base64.h"
#include "page/cdp/Guarded.h"
#include "page/cdp/PageAgent.h"

namespace page::cdp {

namespace {

using Json = nlohmann::json;

// A call runs in the context it names; one known only by its number (see
// PageState::adoptAgentWorld) is named by it.
void addContext(Json& params, const std::string& context) {
    // An empty name adds neither field, leaving the choice of context to the browser.
    if (context.empty()) return;
    // A name starting with '#' carries a numeric context id: "#12" becomes contextId 12. Any other
    // name is passed as the browser's unique context id.
    if (context.front() == '#') {
        params["contextId"] = std::atoi(context.c_str() + 1);
    } else {
        params["uniqueContextId"] = context;
    }
}

// What an entry point gives when the browser's answer could not be read.
PageHost::Outcome failedOutcome(const std::exception& e) {
    // ok stays false, so the caller sees a failure carrying the exception's text as its error.
    PageHost::Outcome out;
    out.error = e.what();
    return out;
}
// Byte entry points report a failure as an empty vector, the same as when the browser gives
// nothing.
std::vector<unsigned char> noBytes(const std::exception&) {
    return {};
}

}  // namespace

PageHost::PageHost(platform::EventLoop& loop, Options options)
    : loop_(loop),
      page_(loop),
      agent_(std::make_unique<AgentCalls>(*this)),
      session_(loop, std::move(options), page_) {
    // The listener is set once every member exists, so agent_ is in place whenever it runs. An
    // empty context name also forgets the questions.
    page_.setContextGoneListener([this](const std::string& context) {
        // The questions kept there went with it.
        if (context.empty() || context == agent_->root().context) agent_->forgetQuestions();
    });
}

PageHost::~PageHost() {
    // alive_ is reset first, so lists holding its weak copy see the host as gone before the
    // session is stopped.
    alive_.reset();
    session_.stop();
}

Reply PageHost::rawCall(const std::string& method, const Json& params) {
    return call(method, params);
}

// id 0 marks a list never pointed at an agent. A list also counts as gone after a crash bumps the
// incarnation, or when its context is no longer live.
bool PageHost::alive(const RemoteList& list) const {
    return !list.dead_ && list.id_ != 0 && list.incarnation_ == page_.incarnation() &&
           session_.attached() && page_.live(list.context_);
}

std::shared_ptr<RemoteList> PageHost::document() {
    // The document list is made once and then kept. Each call re-points it when its agent is gone,
    // so every holder of the shared pointer sees the new document. While the page is not ready, it
    // comes back as it is and may be gone.
    if (!document_) {
        document_.reset(new RemoteList());
        document_->host_ = this;
        document_->hostAlive_ = alive_;
        document_->tracksTopDocument_ = true;
    }
    if (ready() && !alive(*document_)) resolveDocument(*document_);
    return document_;
}

bool PageHost::resolveDocument(RemoteList& list) {
    // document() is not run through guarded, so this wrapper keeps a JSON exception inside the
    // page layer and turns it into false.
    return guarded([&] { return resolveAgent(list); }, [](const std::exception&) { return false; });
}

bool PageHost::resolveAgent(RemoteList& list) {
    // On any failure the list is left untouched. On success it holds a fresh id set as the agent's
    // root, in the agent's context and current incarnation.
    if (!ready()) return false;
    // After a crash the page is loaded again; its document has no agent until it has started.
    // Until then calls fail at once rather than wait for a renderer that is still starting.
    if (page_.reloading() && page_.agentContext().empty()) return false;
    if (page_.agentContext().empty()) {
        // A document made before the agent was installed has no world of the player yet.
        Reply world =
            call("Page.createIsolatedWorld",
                 {{"frameId", session_.targetId()}, {"worldName", kAgentWorld}});
        if (!world.ok) return false;
        // An answer without executionContextId, or with 0, means no world was made.
        int id = world.result.value("executionContextId", 0);
        if (!id) return false;
        page_.adoptAgentWorld(id);
    }
    // Context and incarnation are read before the evaluate, which waits in a nested loop where a
    // crash or navigation may change them. The check after the answer refuses a handle from a page
    // that went away meanwhile.
    std::string context = page_.agentContext();
    std::uint64_t incarnation = page_.incarnation();
    std::uint64_t id = agent_->newListId();
    // The agent is installed with every document; evaluating it again only makes sure (it
    // returns at once when present). The result is the agent's handle that calls run on.
    Json params = {{"expression", pageAgentSource(session_.token()) + "\n;__lanqi.root(" +
                                      std::to_string(id) + ");__lanqi"},
                   {"silent", true}};
    addContext(params, context);
    Reply r = call("Runtime.evaluate", std::move(params));
    // An exception thrown by the agent script comes back as exceptionDetails on an ok reply, so
    // both count as failures.
    if (!r.ok || r.result.contains("exceptionDetails")) return false;
    const Json& obj = r.result.value("result", Json::object());
    if (!obj.contains("objectId") || incarnation != page_.incarnation() || !page_.live(context)) {
        return false;
    }
    agent_->setRoot({obj["objectId"].get<std::string>(), context, incarnation});
    // release runs after setRoot, so it sends the old id only when the old list is still alive and
    // in the new root's context.
    release(list);
    list.id_ = id;
    list.context_ = context;
    list.dead_ = false;
    list.incarnation_ = page_.incarnation();
    // The document list has one entry, the document itself.
    list.length_ = 1;
    list.forget();
    return true;
}

std::shared_ptr<RemoteList> PageHost::makeList(std::uint64_t id, std::size_t length,
                                               const std::string& context) {
    std::shared_ptr<RemoteList> list(new RemoteList());
    list->host_ = this;
    list->hostAlive_ = alive_;
    list->id_ = id;
    list->context_ = context;
    // A list takes the incarnation current at its making, so a later crash makes it count as gone.
    list->incarnation_ = page_.incarnation();
    list->length_ = length;
    return list;
}

void PageHost::release(const RemoteList& list) {
    // Releasing goes to the current root's agent, so a list with id 0, one that is gone, or one
    // from another context is skipped.
    if (list.id_ == 0 || !alive(list) || list.context_ != agent_->root().context) return;
    agent_->release(list.id_);
}

bool PageHost::usable(const std::shared_ptr<RemoteList>& list, std::string& error) {
    // usable fills error and returns false when a call cannot run on the list. The top document's
    // list gets one chance to re-point itself before it counts as gone.
    if (!list) {
        error = "对象为空";
        return false;
    }
    if (!ready()) {
        error = session_.error().empty() ? "the page is not ready" : session_.error();
        return false;
    }
    if (!alive(*list) && !(list->tracksTopDocument_ && resolveDocument(*list))) {
        error = "the page object is gone";
        return false;
    }
    // Every call runs through the root, so a list from another context, or a root with no handle,
    // cannot be run on.
    if (list->context_ != agent_->root().context || agent_->root().objectId.empty()) {
        error = "the page object is gone";
        return false;
    }
    return true;
}

PageHost::Outcome PageHost::evaluate(const std::string& script, bool wantText) {
    Outcome out;
    if (!ready()) {
        out.error = session_.error().empty() ? "the page is not ready" : session_.error();
        return out;
    }
    // With returnByValue off, objects come back as handles and primitives as typed values.
    // wantText decides whether any value is produced.
    Json params = {{"expression", script}, {"silent", true}, {"returnByValue", false}};
    addContext(params, page_.pageContext());
    Reply r = call("Runtime.evaluate", std::move(params));
    // What the script changed reaches the kept answers before anyone reads them again.
    agent_->takeReports();
    if (failedEvaluation(r, out.error)) return out;
    const Json& obj = r.result.value("result", Json::object());
    std::string type = obj.value("type", std::string());
    out.ok = true;
    if (obj.contains("objectId")) {
        if (wantText) {
            // Objects read as the page itself would write them into a text.
            Reply text =
                call("Runtime.callFunctionOn",
                     {{"functionDeclaration",
                       "function() { try { return String(this); } catch (e) { return ''; } }"},
                      {"objectId", obj["objectId"]},
                      {"returnByValue", true},
                      {"silent", true}});
            if (text.ok)
                out.value =
                    fromJson(text.result.value("result", Json::object()).value("value", Json()));
        }
        // The handle is released even when no text was wanted, so objects do not pile up in the
        // page.
        session_.send("Runtime.releaseObject", {{"objectId", obj["objectId"]}});
        if (obj.value("subtype", std::string()) == "null") out.value = Value::str("");
        return out;
    }
    // Without wantText, a primitive result gives ok with an empty value.
    if (!wantText) return out;
    if (type == "string") {
        out.value = Value::str(obj.value("value", std::string()));
    } else if (type == "undefined") {
        out.value = Value::str("undefined");
    } else if (obj.contains("unserializableValue")) {
        std::string u = obj["unserializableValue"].get<std::string>();
        if (u == "-0") u = "0";
        if (!u.empty() && u.back() == 'n') u.pop_back();  // a BigInt
        out.value = Value::str(u);
    } else if (type == "boolean") {
        out.value = Value::str(obj.value("value", false) ? "true" : "false");
    } else if (type == "number") {
        // A number reads as the browser's description of it, not as the JSON number.
        out.value = Value::str(obj.value("description", std::string()));
    } else if (obj.value("subtype", std::string()) == "null") {
        out.value = Value::str("");
    } else {
        // Any other type reads as the browser's description.
        out.value = Value::str(obj.value("description", std::string()));
    }
    return out;
}

std::vector<unsigned char> PageHost::capture(double x, double y, double width, double height,
                                             double scale) {
    // The negated comparisons also refuse NaN. A rectangle under one pixel wide or tall, or a
    // scale not above 0, gives no picture.
    if (!ready() || !(width >= 1) || !(height >= 1) || !(scale > 0)) return {};
    // The browser takes the picture from the next frame it draws.
    const FramePacer::Drawing drawing = session_.frames().drawing();
    // The Drawing guard lives until this function returns, so the pacer keeps sending frames for
    // the whole wait. The call uses the screenshot time-out rather than the call time-out.
    Reply r = session_.call(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"clip", {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", scale}}},
         {"captureBeyondViewport", true},
         {"fromSurface", true}},
        session_.options().screenshotTimeout);
    // A missing or non-string data field gives no bytes, so the decoder only ever sees text.
    if (!r.ok || !r.result.contains("data") || !r.result["data"].is_string()) return {};
    return decodeBase64(r.result["data"].get<std::string>());
}

std::vector<unsigned char> PageHost::resource(const std::string& url) {
    // An empty address, or a page that is not ready, gives no bytes without asking the browser.
    // The content is read from the main frame, named by the target id.
    if (!ready() || url.empty()) return {};
    Reply r = session_.call("Page.getResourceContent",
                            {{"frameId", session_.targetId()}, {"url", url}},
                            session_.options().screenshotTimeout);
    if (!r.ok || !r.result.contains("content") || !r.result["content"].is_string()) return {};
    const std::string& content = r.result["content"].get_ref<const std::string&>();
    // Text resources come as plain text and are copied byte for byte; others come base64 encoded.
    if (r.result.value("base64Encoded", false)) return decodeBase64(content);
    return {content.begin(), content.end()};
}

// ---- the entry points, guarded ----------------------------------------------------------------

PageHost::Outcome PageHost::invoke(const std::shared_ptr<RemoteList>& list, int index,
                                   std::string_view method, const std::vector<Value>& args,
                                   bool wantList, const Keep* keep) {
    // usable's error comes back with ok false. Otherwise the Outcome from AgentCalls is returned
    // unchanged.
    return guarded(
        [&] {
            Outcome out;
            if (!usable(list, out.error)) return out;
            return agent_->invoke(list, index, method, args, wantList, keep);
        },
        failedOutcome);
}

PageHost::Outcome PageHost::evaluateInPage(const std::string& script, bool wantText) {
    return guarded([&] { return evaluate(script, wantText); }, failedOutcome);
}

std::vector<unsigned char> PageHost::capturePng(double x, double y, double width, double height,
                                                double scale) {
    return guarded([&] { return capture(x, y, width, height, scale); }, noBytes);
}

std::vector<unsigned char> PageHost::resourceBytes(const std::string& url) {
    return guarded([&] { return resource(url); }, noBytes);
}

}  // namespace page::cdp
