#pragma once

struct lua_State;

/** Installs the global table `curlnetwork` with `createHTTPClient`, which makes a QLLuaCurl bound
    to the state and returns its request table: methods open, send, setTimeout (the connection
    time-out), setRequestHeader, setCookie, setUploadFile, setAsynchronous, setProgress,
    waitForResponse and setOutputStream, properties read through the table's metatable (status,
    responseText, responseData, responseHeaders, location, totalTime, isRunning, downloadSize,
    uploadSize, headerSize, contentLength, contentType), and the handlers onload, onerror,
    onheaders and onprogress that the script sets in it. Wrong arguments raise "Invalid
    parameters" (and the other texts of the methods); transfer failures only reach onerror.
    Closing the state detaches its requests: their late notifications do nothing. Returns 1. */
int registerLuaCurlNetwork (lua_State* L);
