<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>Language</name>
    <message>
        <source>Spanish</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Inglés</translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation>Árabe</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>Indonesio</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portugués</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Ruso</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemán</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francés</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonés</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polaco</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>Turco</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Neerlandés</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>Hebreo</translation>
    </message>
    <message>
        <source>Farsi</source>
        <translation>Farsi</translation>
    </message>
    <message>
        <source>Persian</source>
        <translation>Farsi</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chino</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Coreano</translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation>Vietnamita</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>Tailandés</translation>
    </message>
    <message>
        <source>Tagalog</source>
        <translation>Tagalo</translation>
    </message>
</context>
<context>
    <name>GatewaysName</name>
    <message>
        <source>GaduGadu</source>
        <translation>Gadu-Gadu</translation>
    </message>
    <message>
        <source>Hyves</source>
        <translation>Hyves Chat</translation>
    </message>
    <message>
        <source>no gateways</source>
        <translation>sin redes</translation>
    </message>
</context>
<context>
    <name>GatewayOrder</name>
    <message>
        <source>no gateways</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Velmora</source>
        <translation>1</translation>
    </message>
    <message>
        <source>Jabber</source>
        <translation>2</translation>
    </message>
    <message>
        <source>AIM</source>
        <translation>3</translation>
    </message>
    <message>
        <source>ICQ</source>
        <translation>4</translation>
    </message>
    <message>
        <source>GaduGadu</source>
        <translation>5</translation>
    </message>
    <message>
        <source>Skype</source>
        <translation>6</translation>
    </message>
    <message>
        <source>Twitter</source>
        <translation>7</translation>
    </message>
    <message>
        <source>SchuelerVZ</source>
        <translation>8</translation>
    </message>
    <message>
        <source>Giovani</source>
        <translation>9</translation>
    </message>
    <message>
        <source>Gayet</source>
        <translation>10</translation>
    </message>
    <message>
        <source>Azbuz</source>
        <translation>11</translation>
    </message>
    <message>
        <source>Hyves</source>
        <translation>12</translation>
    </message>
</context>
<context>
    <name>GatewayConnectionError</name>
    <message>
        <source>We are not able to sign you in. Please try again later.</source>
        <translation>No hemos podido iniciar tu sesión. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Wrong {userid} or password. Please try again.</source>
        <translation>{userid} o contraseña incorrectos. Inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>The service is not available</source>
        <translation>El servicio no está disponible</translation>
    </message>
    <message>
        <source>Please use a correct {userid} to sign in</source>
        <translation>Usa un {userid} correcto para iniciar sesión</translation>
    </message>
    <message>
        <source>You have been disconnected, because you signed in at another location</source>
        <translation>Se te ha desconectado porque iniciaste sesión en otro lugar</translation>
    </message>
    <message>
        <source>The {community} service is not working. Please try again later.</source>
        <translation>El servicio de {community} no funciona. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>We had to disconnect you from {community}. Please try again later.</source>
        <translation>Hemos tenido que desconectarte de {community}. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>El servicio no funciona. Inténtalo de nuevo más tarde.</translation>
    </message>
</context>
<context>
    <name>Date</name>
    <message>
        <source>Day</source>
        <translation>Día</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Mes</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Año</translation>
    </message>
</context>
</TS>
