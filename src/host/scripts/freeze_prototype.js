// Stops page code from adding getters to every object the bridge handles.
Object.freeze(Object.prototype);
